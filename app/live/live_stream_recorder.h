#pragma once

#include "platform/live/live_room.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

class LiveApi;
namespace live {
class LiveRoom;
}

// The recorder of the session's broadcast, one per root. It records what the room publishes (the
// room's own capture, so the camera is never opened twice), keeps the file under the documents
// folder as live_stream_<ms>.mp4 and uploads it. Every step reports a "✅ "/"❌ " debug line and a
// false or empty result instead of throwing.
class LiveStreamRecorder {
public:
    bool startRecording(live::LiveRoom* room);
    QCoro::Task<std::optional<QString>> stopRecording();
    static QCoro::Task<std::optional<QString>> uploadVideo(LiveApi& api, QString path,
                                                           QString userId);
    static void deleteLocalFile(const QString& path);
    // Stops a running recording and deletes its file (a live left without publishing).
    QCoro::Task<> discard();
    // Whole seconds from the start to the end of the recording (to now while it runs); none
    // before any recording started.
    std::optional<qint64> recordingDuration() const;
    bool isRecording() const { return m_isRecording; }
    // Where recordings are written; the documents folder when unset (tests set their own).
    void setOutputFolder(const QString& folder) { m_folder = folder; }
    QString outputFolder() const;

private:
    QPointer<live::LiveRoom> m_room;
    bool m_isRecording = false;
    QString m_outputPath;
    QString m_folder;
    std::optional<QDateTime> m_startTime;
    std::optional<QDateTime> m_endTime;
    // Its owner (the broadcast page) may go while a recording stops.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace halvio
