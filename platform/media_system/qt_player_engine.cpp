#include "platform/media_system/qt_player_engine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace halvio::media {

QtPlayerEngine::QtPlayerEngine(Events events)
    : m_events(std::move(events))
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_audio);
    if (m_events.frameDecoded) {
        m_sink = new QVideoSink(this);
        m_player->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &QtPlayerEngine::onFrame);
    }
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (m_events.positionChanged)
            m_events.positionChanged(ms);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (m_events.durationChanged)
            m_events.durationChanged(ms);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) {
                if (m_events.playingChanged)
                    m_events.playingChanged(s == QMediaPlayer::PlayingState);
            });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this] {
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

QtPlayerEngine::~QtPlayerEngine() {
    // The owner is going: nothing it hears from the pipeline's last signals.
    disconnect(m_player, nullptr, this, nullptr);
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
}

void QtPlayerEngine::onFrame(const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (!image.isNull())
        m_events.frameDecoded(image);
}

void QtPlayerEngine::setSource(const QUrl& url) {
    m_player->setSource(url);
}

void QtPlayerEngine::play() {
    m_player->play();
}

void QtPlayerEngine::pause() {
    m_player->pause();
}

void QtPlayerEngine::stop() {
    m_player->stop();
}

void QtPlayerEngine::setPosition(qint64 ms) {
    m_player->setPosition(ms);
}

void QtPlayerEngine::setLooping(bool looping) {
    m_player->setLoops(looping ? QMediaPlayer::Infinite : 1);
}

void QtPlayerEngine::setMuted(bool muted) {
    m_audio->setMuted(muted);
}

void QtPlayerEngine::setVolume(float volume) {
    m_audio->setVolume(volume);
}

void QtPlayerEngine::setPlaybackRate(qreal rate) {
    m_player->setPlaybackRate(rate);
}

qreal QtPlayerEngine::playbackRate() const {
    return m_player->playbackRate();
}

bool QtPlayerEngine::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState;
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
    return m_player->position();
}

qint64 QtPlayerEngine::duration() const {
    return m_player->duration();
}

} // namespace halvio::media
