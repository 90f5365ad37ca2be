#pragma once

#include "platform/live/live_room_token.h"

#include <QObject>
#include <QString>

class QProcess;

namespace halvio::live {

class LiveVideoTrack;

// Watches one room's stream: an ffmpeg child process reads it from the media server (which
// lets it in on a watch token) and hands decoded pictures over its output.
class LiveStreamWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    LiveStreamWatcher(QString source, LiveTokenPieces token, QObject* parent = nullptr);
    ~LiveStreamWatcher() override;

    void start();
    void stop();
    bool isRunning() const;
    LiveVideoTrack* track() const { return m_track; }

Q_SIGNALS:
    void ended(const QString& error);

private:
    void onOutput();

    QString m_source;
    LiveTokenPieces m_token;
    QProcess* m_process = nullptr;
    LiveVideoTrack* m_track;
    QByteArray m_pending;
};

} // namespace halvio::live
