/*
 * Joins a room on the media server, then either publishes a capture or plays the stream, depending
 * on the token's canPublish claim. connect() checks the address, the token and the server before
 * it stores any state; a timer then polls the statistics, which supply the number of others and
 * the proof that publishing began. A capture starts only when the camera or microphone is first
 * switched on. All ways out of the room meet in endConnection(). Coroutines that wait here hold a
 * QPointer to the room, because it may be deleted meanwhile.
 */
#include "platform/live/local_live_room.h"

#include "platform/live/live_room_error.h"
#include "platform/live/live_room_stats.h"
#include "platform/live/live_room_token.h"
#include "platform/live/live_stream_watcher.h"
#include "platform/live/live_video_track.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>

Q_LOGGING_CATEGORY(lcLiveRoom, "halvio.live.room")

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace halvio::live {

LocalLiveRoom::LocalLiveRoom(Options options, QObject* parent)
    : LiveRoom(parent)
    , m_options(std::move(options)) {
    m_stats.setInterval(m_options.statsIntervalMs);
    QObject::connect(&m_stats, &QTimer::timeout, this, &LocalLiveRoom::pollStats);
}

LocalLiveRoom::~LocalLiveRoom() {
    m_stats.stop();
    m_watcher.reset();
    m_capture.reset();
}

std::optional<QString> LocalLiveRoom::name() const {
    if (m_room.isEmpty())
        return std::nullopt;
    return m_room;
}

// The last track stays listed after the capture ends, with the second value true to say that no
// live camera picture is behind it. That value is also true while the camera is switched off.
QList<LiveTrackPublication> LocalLiveRoom::localVideoPublications() const {
    if (!m_canPublish)
        return {};
    LiveVideoTrack* track = m_capture ? m_capture->track() : m_lastTrack;
    if (!track)
        return {};
    return {LiveTrackPublication{track, !m_cameraOn || !isCapturing()}};
}

LiveVideoTrack* LocalLiveRoom::remoteVideoTrack() const {
    return m_watcher ? m_watcher->track() : nullptr;
}

QCoro::Task<void> LocalLiveRoom::connect(QString url, QString token) {
    const LiveServerAddress address = LiveServerAddress::fromUrl(url);
    if (!address.valid())
        throw LiveRoomError(u"عنوان خادم البث غير صالح"_s);
    const LiveRoomToken claims = LiveRoomToken::read(token);
    if (claims.room.isEmpty())
        throw LiveRoomError(u"رمز الغرفة غير صالح"_s);
    // The room may be destroyed while the request is under way, so no member is touched after the
    // wait until this pointer is checked.
    QPointer<LocalLiveRoom> self{this};
    QNetworkRequest request{QUrl(address.statistics)};
    request.setTransferTimeout(5000);
    QNetworkReply* reply = m_net.get(request);
    co_await reply;
    if (!self)
        co_return;
    const bool reachable = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (!reachable)
        throw LiveRoomError(u"خادم البث لا يجيب"_s);
    // State is written only from here on, so a connect() that threw earlier has left the room as
    // it was.
    m_room = claims.room;
    m_token = token;
    m_canPublish = claims.canPublish;
    m_streamBase = address.streamBase;
    m_statsUrl = address.statistics;
    m_connected = true;
    m_statsFailures = 0;
    m_stats.start();
    // A token without the publish right makes this side a watcher. The third token piece goes into
    // the source address, and the watcher passes the other two as ffmpeg options.
    if (!m_canPublish) {
        const LiveTokenPieces pieces = LiveTokenPieces::split(m_token);
        m_watcher = std::make_unique<LiveStreamWatcher>(
            m_streamBase + u'/' + m_room + u"?token="_s + pieces.third, pieces);
        QObject::connect(m_watcher.get(), &LiveStreamWatcher::ended, this,
                         [this](const QString& why) { endConnection(why); });
        m_watcher->start();
    }
    qCDebug(lcLiveRoom) << "joined room" << m_room << (m_canPublish ? "to publish" : "to watch");
    // Asks at once, so the count doesn't wait for the first timer tick.
    pollStats();
    Q_EMIT changed();
}

// Starts the one capture of this room and returns when the server's statistics show the stream as
// published. Refusal, a failed start and a timeout are thrown as LiveRoomError; when a capture
// object already exists the call does nothing.
QCoro::Task<void> LocalLiveRoom::publish() {
    if (!m_connected || !m_canPublish)
        throw LiveRoomError(u"لا يمكن النشر في هذه الغرفة"_s);
    if (m_capture)
        co_return;
    const QString dir = m_options.workDir.isEmpty() ? QDir::tempPath() : m_options.workDir;
    m_captureFile =
        QDir(dir).filePath(u"live_capture_%1.mp4"_s.arg(QDateTime::currentMSecsSinceEpoch()));
    LiveCapture::Options o;
    o.source = m_options.source;
    o.cameraId = m_options.cameraId;
    const LiveTokenPieces pieces = LiveTokenPieces::split(m_token);
    o.target = m_streamBase + u'/' + m_room + u"?token="_s + pieces.third;
    o.token = pieces;
    o.recordingPath = m_captureFile;
    m_capture = std::make_unique<LiveCapture>(o);
    // The switches may have been set before the capture existed, so they are handed over before it
    // starts.
    m_capture->setVideoEnabled(m_cameraOn);
    m_capture->setAudioEnabled(m_micOn);
    m_lastTrack = m_capture->track();
    QObject::connect(m_capture.get(), &LiveCapture::ended, this,
                     [this](const QString& why) { endConnection(why); });
    if (!m_capture->start())
        throw LiveRoomError(m_capture->lastError());
    QPointer<LocalLiveRoom> self{this};
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + m_options.publishTimeoutMs;
    // Published once the server lists the stream as published; refused when ffmpeg ends first.
    while (true) {
        // m_published is set by the replies to pollStats(), which arrive while this coroutine
        // sleeps. With the default limit of 15000 ms there are about 75 rounds at most.
        co_await QCoro::sleepFor(200ms);
        if (!self)
            co_return;
        // This also ends the wait when endConnection() has stopped the capture in the meantime.
        if (!m_capture || !m_capture->isRunning())
            throw LiveRoomError(u"رفض خادم البث النشر"_s);
        if (m_published)
            break;
        if (QDateTime::currentMSecsSinceEpoch() > deadline)
            throw LiveRoomError(u"لم يبدأ النشر في الوقت المحدد"_s);
        pollStats();
    }
    qCDebug(lcLiveRoom) << "publishing in" << m_room;
}

// The flag is stored before publish() runs, because publish() reads it to set up the new capture.
// Switching off without a capture only records the choice.
QCoro::Task<void> LocalLiveRoom::setCameraEnabled(bool enabled) {
    m_cameraOn = enabled;
    if (m_capture)
        m_capture->setVideoEnabled(enabled);
    else if (enabled)
        co_await publish();
    Q_EMIT changed();
}

QCoro::Task<void> LocalLiveRoom::setMicrophoneEnabled(bool enabled) {
    m_micOn = enabled;
    if (m_capture)
        m_capture->setAudioEnabled(enabled);
    else if (enabled)
        co_await publish();
    Q_EMIT changed();
}

QCoro::Task<void> LocalLiveRoom::switchCamera(QString deviceId) {
    if (m_capture)
        m_capture->switchCamera(deviceId);
    Q_EMIT changed();
    co_return;
}

bool LocalLiveRoom::startRecording(QString path) {
    if (!m_capture || !m_capture->isRunning() || path.isEmpty())
        return false;
    // ffmpeg goes on writing into its file under the new name, so the recording is at its path
    // while the live runs; from another file system it is copied there when it stops.
    QFile::remove(path);
    // QFile::rename doesn't overwrite, hence the removal before it. When the rename works,
    // m_captureFile equals the target, which tells stopRecording() that no copy is needed.
    if (QFile::rename(m_captureFile, path))
        m_captureFile = path;
    m_recordingTarget = path;
    return true;
}

// Ends the capture along with the recording, and gives the path only when a file with content is
// there. Without a recording target it returns nothing and leaves the capture running.
QCoro::Task<std::optional<QString>> LocalLiveRoom::stopRecording() {
    if (m_recordingTarget.isEmpty())
        co_return std::nullopt;
    // Taking the target out at once makes isRecording() false and lets a second call return
    // nothing.
    const QString target = std::exchange(m_recordingTarget, QString());
    // The recording is the capture's second output: it ends with the capture.
    if (m_capture && m_capture->isRunning())
        m_capture->stop();
    if (!QFile::exists(m_captureFile) || QFileInfo(m_captureFile).size() == 0)
        co_return std::nullopt;
    // The file is the caller's from now on: the end of the room leaves it.
    if (m_captureFile == target) {
        m_captureFile.clear();
        co_return target;
    }
    QFile::remove(target);
    if (!QFile::copy(m_captureFile, target))
        co_return std::nullopt;
    // The capture's own file goes only after the copy has succeeded.
    QFile::remove(m_captureFile);
    co_return target;
}

QCoro::Task<void> LocalLiveRoom::disconnect() {
    endConnection(QString());
    co_return;
}

// Reached from disconnect(), from the ended signals of watcher and capture, and after three failed
// polls. It may run again: changed() is emitted only if the room was connected. The room name and
// the last track are kept, so name() and localVideoPublications() still answer afterwards.
void LocalLiveRoom::endConnection(const QString& why) {
    m_stats.stop();
    if (m_watcher) {
        // The call may come from the watcher's own signal, so the object is released here and
        // deleted later from the event loop instead of under its caller.
        auto* w = m_watcher.release();
        w->stop();
        w->deleteLater();
    }
    if (m_capture && m_capture->isRunning())
        m_capture->stop();
    // A recording nobody asked for is not kept.
    if (m_recordingTarget.isEmpty() && !m_captureFile.isEmpty())
        QFile::remove(m_captureFile);
    const bool was = m_connected;
    m_connected = false;
    m_published = false;
    m_remote = 0;
    if (!why.isEmpty())
        qCDebug(lcLiveRoom) << "room ended:" << why;
    if (was)
        Q_EMIT changed();
}

// Sends one request and handles the answer later; both the timer and the waiting publish() call
// it. The reply is connected with the room as context, so nothing runs once the room is destroyed.
void LocalLiveRoom::pollStats() {
    if (!m_connected)
        return;
    QNetworkRequest request{QUrl(m_statsUrl)};
    request.setTransferTimeout(3000);
    QNetworkReply* reply = m_net.get(request);
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // The room may have ended while the answer was on its way, and a late one must not bring
        // back the count or the published flag.
        if (!m_connected)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            // The server is gone: the room ends as the capture would.
            if (++m_statsFailures >= 3)
                endConnection(u"media server unreachable"_s);
            return;
        }
        // Only failures in a row count, so one good answer starts the three again.
        m_statsFailures = 0;
        const LiveRoomStats s = LiveRoomStats::read(reply->readAll(), m_room);
        // The statistics include the broadcaster: 4 clients mean 3 others, and 0 clients give 0,
        // not -1.
        const int remote = s.found ? qMax(0, s.clients - 1) : 0;
        const bool published = s.found && s.publishing;
        // Polling repeats all the time, so listeners are told only when a value differs.
        if (remote != m_remote || published != m_published) {
            m_remote = remote;
            m_published = published;
            Q_EMIT changed();
        }
    });
}

} // namespace halvio::live
