/*
 * Drives one PlayerEngine and turns its callbacks into signals, state flags and error texts for
 * the user. setSource hands over an address and starts a timer that limits the loading; onStatus
 * stops the timer once loading is over. release empties the engine but keeps m_source, so that
 * play can load it again, and fail queues such a release. m_decoding records whether the engine
 * has been given a source, and its changes keep the process-wide count g_liveDecoders.
 */
#include "platform/media/media_playback.h"

#include "platform/media/media_error.h"
#include "platform/media/media_system.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio::media {

namespace {
Q_LOGGING_CATEGORY(lcPlayback, "halvio.media.playback")
int g_liveDecoders = 0;
} // namespace

MediaPlayback::MediaPlayback(QObject* parent)
    : MediaPlayback(parent, false) {}

MediaPlayback::MediaPlayback(QObject* parent, bool video)
    : QObject(parent) {
    // Filled in completely before createPlayer, which takes the callbacks by move.
    PlayerEngine::Events events;
    events.positionChanged = [this](qint64 ms) { Q_EMIT positionChanged(ms); };
    events.durationChanged = [this](qint64 ms) { Q_EMIT durationChanged(ms); };
    events.playingChanged = [this](bool playing) { Q_EMIT playingChanged(playing); };
    events.statusChanged = [this] { onStatus(); };
    events.failed = [this](PlayerEngine::Failure failure, const QString& text) {
        qCDebug(lcPlayback) << "playback error" << int(failure) << text;
        fail(failure == PlayerEngine::Failure::Network ? u"تعذر تحميل الملف، تحقق من اتصالك"_s
             : failure == PlayerEngine::Failure::Format ||
                     failure == PlayerEngine::Failure::Resource
                 ? u"الملف تالف أو غير مدعوم"_s
                 : u"تعذر تشغيل الملف"_s);
    };
    // Without video the callback stays unset, so no frames are handed to this object.
    if (video)
        events.frameDecoded = [this](const QImage& frame) { frameDecoded(frame); };
    // Always with an audio output: without one the pipeline has no clock for audio-only files.
    // On a machine without a sound device the sink falls back to a silent one.
    MediaSystem& system = MediaSystem::instance();
    m_engine = system.createPlayer(std::move(events));
    m_hasAudioDevice = system.hasAudioOutput();
    // A file the demuxer cannot make sense of may leave the pipeline loading for ever (an MP4
    // cut before its index): give up after a while and say so.
    m_loadWatch.setSingleShot(true);
    connect(&m_loadWatch, &QTimer::timeout, this, [this] {
        const auto s = m_engine->status();
        // The status is asked again, so that only a load still under way is given up.
        if (s != PlayerEngine::Status::Loading && s != PlayerEngine::Status::Stalled)
            return;
        m_engine->stop();
        // For a local file the file itself is blamed, for a remote one the connection.
        fail(m_source.isLocalFile() ? u"الملف تالف أو غير مدعوم"_s
                                    : u"تعذر تحميل الملف، تحقق من اتصالك"_s);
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
    // Keeps the count balanced: two sources set in a row count as one decoder, and a second
    // release takes nothing off.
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
        // A setSource made in the meantime has cleared m_error, and the new source is then left
        // loaded.
        if (!m_error.isEmpty())
            release();
    });
    Q_EMIT errorOccurred(message);
}

void MediaPlayback::setSource(const QUrl& url) {
    stateRequested();
    m_source = url;
    // Cleared before the engine gets the address, so that an error raised during that call is not
    // wiped.
    m_error.clear();
    m_engine->setSource(url);
    // An empty address counts as giving the decoder up and emits decoderFreed if one was held.
    setDecoding(!url.isEmpty());
    watchLoading();
    // A missing or empty local file is reported at once instead of after the load limit; the
    // release queued by fail then empties the engine.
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
    m_engine->stop();
    m_engine->setSource(QUrl());
    // Comes last because it emits decoderFreed: by then the engine has already let go of the
    // source.
    setDecoding(false);
}

void MediaPlayback::play() {
    stateRequested();
    // True after release, including the one queued by fail: the engine is empty but the address is
    // still known, so it is loaded again before playing.
    if (!m_decoding && !m_source.isEmpty()) {
        m_engine->setSource(m_source);
        setDecoding(true);
        watchLoading();
    }
    m_engine->play();
}

void MediaPlayback::pause() {
    stateRequested();
    m_engine->pause();
}

void MediaPlayback::stop() {
    stateRequested();
    m_engine->stop();
}

void MediaPlayback::seek(qint64 ms) {
    // A negative position becomes 0; there is no upper bound here.
    m_engine->setPosition(qMax<qint64>(0, ms));
}

void MediaPlayback::setLooping(bool looping) {
    // Remembered here as well, because onStatus holds back finished while looping.
    m_looping = looping;
    m_engine->setLooping(looping);
}

void MediaPlayback::setMuted(bool muted) {
    m_muted = muted;
    m_engine->setMuted(muted);
}

void MediaPlayback::setVolume(float volume) {
    // Out-of-range values are clamped and kept that way: 1.5 is stored as 1.0.
    m_volume = qBound(0.0f, volume, 1.0f);
    m_engine->setVolume(m_volume);
}

void MediaPlayback::setPlaybackRate(qreal rate) {
    m_engine->setPlaybackRate(rate);
}

qreal MediaPlayback::playbackRate() const {
    return m_engine->playbackRate();
}

bool MediaPlayback::isPlaying() const {
    return m_engine->isPlaying();
}

bool MediaPlayback::isBuffering() const {
    // Gives the state last announced by bufferingChanged, not a fresh look at the engine.
    return m_buffering;
}

bool MediaPlayback::isLoaded() const {
    using Status = PlayerEngine::Status;
    const Status s = m_engine->status();
    // Buffering counts as loaded here and as buffering in onStatus, so both can be true at once;
    // Loading and Stalled do not count as loaded.
    return s == Status::Loaded || s == Status::Buffered || s == Status::Buffering ||
           s == Status::EndOfMedia;
}

qint64 MediaPlayback::position() const {
    return m_engine->position();
}

qint64 MediaPlayback::duration() const {
    return m_engine->duration();
}

void MediaPlayback::onStatus() {
    using Status = PlayerEngine::Status;
    const Status s = m_engine->status();
    const bool buffering = s == Status::Loading || s == Status::Buffering || s == Status::Stalled;
    // Only a change is announced: going from Loading to Stalled emits nothing, going on to
    // Buffered emits false.
    if (buffering != m_buffering) {
        m_buffering = buffering;
        Q_EMIT bufferingChanged(buffering);
    }
    // Buffering ends the watch although it still counts as waiting, since the limit covers only
    // Loading and Stalled.
    if (s != Status::Loading && s != Status::Stalled)
        m_loadWatch.stop();
    if (s == Status::Loaded)
        Q_EMIT loaded();
    else if (s == Status::EndOfMedia && !m_looping)
        Q_EMIT finished();
    else if (s == Status::Invalid && m_error.isEmpty())
        fail(u"الملف تالف أو غير مدعوم"_s);
}

} // namespace halvio::media
