#include "app/quran/quran_media_player.h"

#include "platform/media/audio_player.h"

namespace halvio {

QuranMediaPlayer::QuranMediaPlayer(QObject* parent)
    : QuranPlayer(parent)
    , m_player(new media::AudioPlayer(this)) {
    connect(m_player, &media::AudioPlayer::positionChanged, this, &QuranPlayer::positionChanged);
    // Repeated equal lengths are not news.
    connect(m_player, &media::AudioPlayer::durationChanged, this, [this](qint64 ms) {
        if (ms == m_lastDuration)
            return;
        m_lastDuration = ms;
        Q_EMIT durationChanged(ms);
    });
    connect(m_player, &media::AudioPlayer::playingChanged, this, &QuranPlayer::playingChanged);
    connect(m_player, &media::AudioPlayer::finished, this, &QuranPlayer::completed);
    connect(m_player, &media::AudioPlayer::errorOccurred, this, &QuranPlayer::failed);
}

void QuranMediaPlayer::stop() {
    m_player->stop();
}

void QuranMediaPlayer::setSource(const QUrl& url) {
    m_lastDuration = -1;
    m_player->setSource(url);
}

void QuranMediaPlayer::play() {
    m_player->play();
}

void QuranMediaPlayer::pause() {
    m_player->pause();
}

void QuranMediaPlayer::seek(qint64 ms) {
    m_player->seek(ms);
}

bool QuranMediaPlayer::isPlaying() const {
    return m_player->isPlaying();
}

} // namespace halvio
