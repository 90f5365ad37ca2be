/*
 * Records the local participant's broadcast to an mp4 and turns the finished file into an uploaded
 * address. startRecording binds a room and sets the state that stopRecording ends, and the path
 * stopRecording returns is what the static upload and delete helpers take, so they need no
 * recorder.
 */
#include "app/live/live_stream_recorder.h"

#include "app/core/api_calls.h"
#include "app/live/live_api.h"
#include "app/live/live_logging.h"
#include "platform/live/live_room.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace halvio {

QString LiveStreamRecorder::outputFolder() const {
    return m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              : m_folder;
}

// Members change only once the room has accepted the recording, so a refused start leaves the
// previous recording's times as they were.
bool LiveStreamRecorder::startRecording(live::LiveRoom* room) {
    if (!room || !room->hasLocalParticipant()) {
        qCDebug(lcLive) << "❌ لا توجد كاميرا للتسجيل";
        return false;
    }
    const QString folder = outputFolder();
    QDir().mkpath(folder);
    const QString path =
        QDir(folder).filePath(u"live_stream_%1.mp4"_s.arg(QDateTime::currentMSecsSinceEpoch()));
    if (!room->startRecording(path)) {
        qCDebug(lcLive) << "❌ فشل بدء تسجيل البث";
        return false;
    }
    m_room = room;
    m_outputPath = path;
    m_isRecording = true;
    m_startTime = QDateTime::currentDateTimeUtc();
    m_endTime.reset();
    qCDebug(lcLive) << "✅ بدأ تسجيل البث:" << path;
    return true;
}

QCoro::Task<std::optional<QString>> LiveStreamRecorder::stopRecording() {
    // A room destroyed mid-recording nulls the QPointer; clearing the flag here keeps
    // isRecording() from staying true.
    if (!m_isRecording || !m_room) {
        m_isRecording = false;
        co_return std::nullopt;
    }
    // Cleared before the suspension, so a second stop arriving meanwhile returns nullopt instead
    // of stopping the room again.
    m_isRecording = false;
    QPointer<live::LiveRoom> room = m_room;
    // Expires when the recorder is destroyed, which tells the resumed coroutine whether its
    // members still exist.
    const std::weak_ptr<int> alive = m_alive;
    std::optional<QString> path;
    try {
        path = co_await room->stopRecording();
    } catch (const std::exception& e) {
        qCDebug(lcLive) << "❌ خطأ في إيقاف التسجيل:" << e.what();
    }
    // The length ends where the recording ended, not when the post is written.
    if (!alive.expired())
        m_endTime = QDateTime::currentDateTimeUtc();
    if (!path) {
        qCDebug(lcLive) << "❌ لم ينتج التسجيل ملفًا";
        co_return std::nullopt;
    }
    qCDebug(lcLive) << "✅ انتهى التسجيل:" << *path;
    co_return path;
}

// The strings are taken by value to survive the suspension; api is a reference and must outlive
// the task.
QCoro::Task<std::optional<QString>> LiveStreamRecorder::uploadVideo(LiveApi& api, QString path,
                                                                    QString userId) {
    if (!QFile::exists(path))
        co_return std::nullopt;
    try {
        const QString address = co_await api.uploadVideo(path, userId);
        qCDebug(lcLive) << "✅ تم رفع فيديو البث المباشر:" << address;
        co_return address;
    } catch (const std::exception& e) {
        qCDebug(lcLive) << "❌ خطأ في رفع فيديو البث المباشر:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<> LiveStreamRecorder::discard() {
    if (!m_isRecording)
        co_return;
    const std::optional<QString> path = co_await stopRecording();
    if (path)
        deleteLocalFile(*path);
}

void LiveStreamRecorder::deleteLocalFile(const QString& path) {
    if (QFile::exists(path) && QFile::remove(path))
        qCDebug(lcLive) << "✅ حُذف ملف التسجيل المحلي:" << path;
}

std::optional<qint64> LiveStreamRecorder::recordingDuration() const {
    if (!m_startTime)
        return std::nullopt;
    // A start at 12:00:00 and an end at 12:01:30 give 90. Both times outlast the stop, so the
    // length stays readable until the next start.
    const QDateTime end = m_endTime ? *m_endTime : QDateTime::currentDateTimeUtc();
    return m_startTime->secsTo(end);
}

} // namespace halvio
