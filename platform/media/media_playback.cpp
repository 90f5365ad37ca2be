#include "platform/media/media_playback.h"

#include "platform/media/media_error.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio::media {

namespace {
Q_LOGGING_CATEGORY(lcPlayback, "halvio.media.playback")
int g_liveDecoders = 0;
} // namespace

MediaPlayback::MediaPlayback(QObject* parent)
    : QObject(parent)
    , m_player(new QMediaPlayer(this)) {
    // Always attached: without an output the pipeline has no clock for audio-only files. On a
    // machine without a sound device the sink falls back to a silent one.
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    m_hasAudioDevice = !QMediaDevices::audioOutputs().isEmpty();
    // A file the demuxer cannot make sense of may leave the pipeline loading for ever (an MP4
    // cut before its index): give up after a while and say so.
    m_loadWatch.setSingleShot(true);
    connect(&m_loadWatch, &QTimer::timeout, this, [this] {
        const auto s = m_player->mediaStatus();
        if (s != QMediaPlayer::LoadingMedia && s != QMediaPlayer::StalledMedia)
            return;
        m_player->stop();
        fail(m_source.isLocalFile() ? u"الملف تالف أو غير مدعوم"_s
                                    : u"تعذر تحميل الملف، تحقق من اتصالك"_s);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayback::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayback::durationChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) {
                Q_EMIT playingChanged(s == QMediaPlayer::PlayingState);
            });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayback::onStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                qCDebug(lcPlayback) << "playback error" << error << text;
                fail(error == QMediaPlayer::NetworkError ? u"تعذر تحميل الملف، تحقق من اتصالك"_s
                     : error == QMediaPlayer::FormatError || error == QMediaPlayer::ResourceError
                         ? u"الملف تالف أو غير مدعوم"_s
                         : u"تعذر تشغيل الملف"_s);
            });
}

MediaPlayback::~MediaPlayback() {
    // Counted out without the signal: listeners must not reach a half-destroyed player.
    if (m_decoding)
        --g_liveDecoders;
    m_decoding = false;
}

int MediaPlayback::liveDecoders() {
    return g_liveDecoders;
}

void MediaPlayback::setDecoding(bool on) {
    if (on == m_decoding)
        return;
    m_decoding = on;
    g_liveDecoders += on ? 1 : -1;
    if (!on)
        Q_EMIT decoderFreed();
}

void MediaPlayback::fail(const QString& message) {
    m_error = message;
    // A failed pipeline keeps its decoder until it is emptied; not from inside the player's own
    // signal. play() loads the source again for a retry.
    QTimer::singleShot(0, this, [this] {
        if (!m_error.isEmpty())
            release();
    });
    Q_EMIT errorOccurred(message);
}

void MediaPlayback::setSource(const QUrl& url) {
    stateRequested();
    m_source = url;
    m_error.clear();
    m_player->setSource(url);
    setDecoding(!url.isEmpty());
    watchLoading();
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile())
            fail(u"الملف غير موجود"_s);
        else if (info.size() == 0)
            fail(u"الملف فارغ"_s);
    }
}

void MediaPlayback::watchLoading() {
    if (m_source.isEmpty())
        m_loadWatch.stop();
    else
        m_loadWatch.start(m_source.isLocalFile() ? kLocalLoadLimitMs : kNetworkLoadLimitMs);
}

void MediaPlayback::release() {
    stateRequested();
    m_loadWatch.stop();
    m_player->stop();
    m_player->setSource(QUrl());
    setDecoding(false);
}

void MediaPlayback::play() {
    stateRequested();
    if (!m_decoding && !m_source.isEmpty()) {
        m_player->setSource(m_source);
        setDecoding(true);
        watchLoading();
    }
    m_player->play();
}

void MediaPlayback::pause() {
    stateRequested();
    m_player->pause();
}

void MediaPlayback::stop() {
    stateRequested();
    m_player->stop();
}

void MediaPlayback::seek(qint64 ms) {
    m_player->setPosition(qMax<qint64>(0, ms));
}

void MediaPlayback::setLooping(bool looping) {
    m_looping = looping;
    m_player->setLoops(looping ? QMediaPlayer::Infinite : 1);
}

void MediaPlayback::setMuted(bool muted) {
    m_muted = muted;
    if (m_audio)
        m_audio->setMuted(muted);
}

void MediaPlayback::setVolume(float volume) {
    m_volume = qBound(0.0f, volume, 1.0f);
    if (m_audio)
        m_audio->setVolume(m_volume);
}

void MediaPlayback::setPlaybackRate(qreal rate) {
    m_player->setPlaybackRate(rate);
}

qreal MediaPlayback::playbackRate() const {
    return m_player->playbackRate();
}

bool MediaPlayback::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

bool MediaPlayback::isBuffering() const {
    return m_buffering;
}

bool MediaPlayback::isLoaded() const {
    const auto s = m_player->mediaStatus();
    return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia ||
           s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::EndOfMedia;
}

qint64 MediaPlayback::position() const {
    return m_player->position();
}

qint64 MediaPlayback::duration() const {
    return m_player->duration();
}

void MediaPlayback::onStatus() {
    const auto s = m_player->mediaStatus();
    const bool buffering = s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::BufferingMedia ||
                           s == QMediaPlayer::StalledMedia;
    if (buffering != m_buffering) {
        m_buffering = buffering;
        Q_EMIT bufferingChanged(buffering);
    }
    if (s != QMediaPlayer::LoadingMedia && s != QMediaPlayer::StalledMedia)
        m_loadWatch.stop();
    if (s == QMediaPlayer::LoadedMedia)
        Q_EMIT loaded();
    else if (s == QMediaPlayer::EndOfMedia && !m_looping)
        Q_EMIT finished();
    else if (s == QMediaPlayer::InvalidMedia && m_error.isEmpty())
        fail(u"الملف تالف أو غير مدعوم"_s);
}

} // namespace halvio::media
