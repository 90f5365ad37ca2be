/*
 * Holds the players of voice notes that no bubble shows and keeps their last state current from
 * the players' signals. park() makes the keeper the player's parent and take() undoes both the
 * parentage and the connections, so the caller of take() becomes responsible for the player. A
 * second map notes which bubble shows a key; it uses guarded pointers and owns no bubble.
 */
#include "app/chats/audio_playback_keeper.h"

#include "platform/media/audio_player.h"

namespace halvio {

AudioPlaybackKeeper::AudioPlaybackKeeper(QObject* parent)
    : QObject(parent) {}

void AudioPlaybackKeeper::park(const QString& key, Parked parked) {
    if (!parked.player)
        return;
    // One key keeps one player, so an older one is taken out and deleted before the new one goes
    // in.
    if (std::optional<Parked> old = take(key))
        delete old->player;
    media::AudioPlayer* player = parked.player;
    player->setParent(this);
    m_parked.insert(key, parked);
    // The row that comes back shows where the note got to meanwhile.
    connect(player, &media::MediaPlayback::positionChanged, this, [this, key](qint64 ms) {
        // Looked up at each report, because an iterator kept from the insert could be invalid by
        // then.
        if (auto it = m_parked.find(key); it != m_parked.end())
            it->position = ms;
    });
    connect(player, &media::MediaPlayback::durationChanged, this, [this, key](qint64 ms) {
        if (auto it = m_parked.find(key); it != m_parked.end())
            it->duration = ms;
    });
    connect(player, &media::MediaPlayback::finished, this, [this, key] {
        if (auto it = m_parked.find(key); it != m_parked.end()) {
            it->playing = false;
            it->position = it->duration;
        }
    });
    connect(player, &media::MediaPlayback::errorOccurred, this, [this, key] {
        if (auto it = m_parked.find(key); it != m_parked.end())
            it->playing = false;
    });
}

std::optional<AudioPlaybackKeeper::Parked> AudioPlaybackKeeper::take(const QString& key) {
    const auto it = m_parked.find(key);
    if (it == m_parked.end())
        return std::nullopt;
    const Parked parked = *it;
    m_parked.erase(it);
    // The handlers find their entry by key, so a connection left here could write into the entry
    // of a later player.
    disconnect(parked.player, nullptr, this, nullptr);
    parked.player->setParent(nullptr);
    return parked;
}

void AudioPlaybackKeeper::setShowing(const QString& key, QObject* bubble) {
    m_showing.insert(key, bubble);
}

QObject* AudioPlaybackKeeper::showing(const QString& key) const {
    return m_showing.value(key).data();
}

void AudioPlaybackKeeper::stopShowing(const QString& key, QObject* bubble) {
    const auto it = m_showing.find(key);
    // An entry whose bubble is already destroyed is dropped too, whoever asks.
    if (it != m_showing.end() && (it->isNull() || it->data() == bubble))
        m_showing.erase(it);
}

bool AudioPlaybackKeeper::isPlaying(const QString& key) const {
    const auto it = m_parked.constFind(key);
    return it != m_parked.constEnd() && it->playing;
}

} // namespace halvio
