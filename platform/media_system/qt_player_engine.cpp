#include "platform/media_system/qt_player_engine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace halvio::media {

QtPlayerEngine::QtPlayerEngine(Events events)
    : m_events(std::move(events)) {
    makePlayer();
}

QtPlayerEngine::~QtPlayerEngine() {
    // The owner is going: nothing it hears from the pipeline's last signals.
    if (loading()) {
        retirePlayer();
        return;
    }
    disconnect(m_player, nullptr, this, nullptr);
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
}

// The player, its audio output and its video sink go together: a player let go keeps its own.
void QtPlayerEngine::makePlayer() {
    m_player = new QMediaPlayer(this);
    auto* audio = new QAudioOutput(m_player);
    audio->setMuted(m_muted);
    audio->setVolume(m_volume);
    m_player->setAudioOutput(audio);
    m_player->setLoops(m_looping ? QMediaPlayer::Infinite : 1);
    if (m_rate != 1.0)
        m_player->setPlaybackRate(m_rate);
    m_sink = nullptr;
    if (m_events.frameDecoded) {
        m_sink = new QVideoSink(m_player);
        m_player->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &QtPlayerEngine::onFrame);
    }
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (m_events.positionChanged && !m_heldPosition)
            m_events.positionChanged(ms);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (m_events.durationChanged)
            m_events.durationChanged(ms);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) {
                if (m_events.playingChanged)
                    m_events.playingChanged(s == QMediaPlayer::PlayingState && !m_heldStop);
            });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this] {
        if (!loading())
            applyHeld();
        if (m_events.statusChanged)
            m_events.statusChanged();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (!m_events.failed)
                    return;
                const Failure failure = error == QMediaPlayer::NetworkError    ? Failure::Network
                                        : error == QMediaPlayer::FormatError   ? Failure::Format
                                        : error == QMediaPlayer::ResourceError ? Failure::Resource
                                                                               : Failure::Other;
                m_events.failed(failure, text);
            });
}

// Let go of a player that is still loading without touching its pipeline: it is deleted once it
// has loaded (or failed), or after a while in any case.
void QtPlayerEngine::retirePlayer() {
    QMediaPlayer* old = m_player;
    disconnect(old, nullptr, this, nullptr);
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    old->setParent(nullptr);
    // It may still start once loaded, for the moment before it goes: unheard. (Muting sets a
    // property of the volume element; it does not flush the pipeline.)
    old->audioOutput()->setMuted(true);
    connect(old, &QMediaPlayer::mediaStatusChanged, old, [old](QMediaPlayer::MediaStatus s) {
        if (s != QMediaPlayer::LoadingMedia)
            old->deleteLater();
    });
    QTimer::singleShot(kRetiredLimitMs, old, &QObject::deleteLater);
    m_player = nullptr;
    m_sink = nullptr;
}

bool QtPlayerEngine::loading() const {
    return m_player->mediaStatus() == QMediaPlayer::LoadingMedia;
}

void QtPlayerEngine::applyHeld() {
    // A stop cleared the seeks asked before it; one asked after it still lands.
    if (m_heldStop) {
        m_heldStop = false;
        m_player->stop();
    }
    if (!m_heldPosition && !m_heldRate)
        return;
    // Qt finishes its own work on the loaded media after this signal, and a seek made now would
    // be undone: the next pass.
    QTimer::singleShot(0, this, [this, player = m_player] {
        if (player != m_player || loading())
            return;
        if (m_heldRate) {
            m_heldRate = false;
            m_player->setPlaybackRate(m_rate);
        }
        if (m_heldPosition) {
            const qint64 ms = *m_heldPosition;
            m_heldPosition.reset();
            m_player->setPosition(ms);
        }
    });
}

void QtPlayerEngine::onFrame(const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (!image.isNull())
        m_events.frameDecoded(image);
}

void QtPlayerEngine::setSource(const QUrl& url) {
    if (loading()) {
        // What the owner heard of the old player ends here, as a new source on it would end it.
        const bool wasPlaying = isPlaying();
        const qint64 position = this->position();
        const qint64 duration = m_player->duration();
        retirePlayer();
        makePlayer();
        if (wasPlaying && m_events.playingChanged)
            m_events.playingChanged(false);
        if (position != 0 && m_events.positionChanged)
            m_events.positionChanged(0);
        if (duration != 0 && m_events.durationChanged)
            m_events.durationChanged(0);
    }
    m_heldStop = false;
    m_heldPosition.reset();
    m_heldRate = false;
    m_player->setSource(url);
}

void QtPlayerEngine::play() {
    m_heldStop = false;
    m_player->play();
}

void QtPlayerEngine::pause() {
    m_heldStop = false;
    m_player->pause();
}

void QtPlayerEngine::stop() {
    if (loading()) {
        m_heldStop = true;
        m_heldPosition.reset();
        if (m_events.playingChanged && m_player->playbackState() == QMediaPlayer::PlayingState)
            m_events.playingChanged(false);
        return;
    }
    m_player->stop();
}

void QtPlayerEngine::setPosition(qint64 ms) {
    if (loading()) {
        m_heldPosition = ms;
        return;
    }
    m_player->setPosition(ms);
}

void QtPlayerEngine::setLooping(bool looping) {
    m_looping = looping;
    m_player->setLoops(looping ? QMediaPlayer::Infinite : 1);
}

void QtPlayerEngine::setMuted(bool muted) {
    m_muted = muted;
    m_player->audioOutput()->setMuted(muted);
}

void QtPlayerEngine::setVolume(float volume) {
    m_volume = volume;
    m_player->audioOutput()->setVolume(volume);
}

void QtPlayerEngine::setPlaybackRate(qreal rate) {
    m_rate = rate;
    if (loading()) {
        m_heldRate = true;
        return;
    }
    m_player->setPlaybackRate(rate);
}

qreal QtPlayerEngine::playbackRate() const {
    return m_rate;
}

bool QtPlayerEngine::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState && !m_heldStop;
}

PlayerEngine::Status QtPlayerEngine::status() const {
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
        return Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return Status::Loaded;
    case QMediaPlayer::StalledMedia:
        return Status::Stalled;
    case QMediaPlayer::BufferingMedia:
        return Status::Buffering;
    case QMediaPlayer::BufferedMedia:
        return Status::Buffered;
    case QMediaPlayer::EndOfMedia:
        return Status::EndOfMedia;
    case QMediaPlayer::InvalidMedia:
        return Status::Invalid;
    }
    return Status::Invalid;
}

qint64 QtPlayerEngine::position() const {
    if (m_heldPosition)
        return *m_heldPosition;
    return m_heldStop ? 0 : m_player->position();
}

qint64 QtPlayerEngine::duration() const {
    return m_player->duration();
}

} // namespace halvio::media
