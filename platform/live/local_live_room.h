#pragma once

#include "platform/live/live_capture.h"
#include "platform/live/live_room.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace halvio::live {

class LiveStreamWatcher;

// The room over the local media server: the broadcaster's capture goes out through an ffmpeg
// child process, a watcher's comes in through another; the server checks every token with the
// backend; the count of the others is the server's own statistics. The end of the server or of
// the capture disconnects the room, which releases the camera and ends the recording.
class LocalLiveRoom : public LiveRoom {
    Q_OBJECT
public:
    struct Options {
        LiveCapture::Source source = LiveCapture::Source::TestPattern;
        QString cameraId;
        QString workDir; // where the capture's own recording is written; empty: the temp folder
        int statsIntervalMs = 1000;
        int publishTimeoutMs = 15000;
    };

    explicit LocalLiveRoom(Options options, QObject* parent = nullptr);
    ~LocalLiveRoom() override;

    QCoro::Task<void> connect(QString url, QString token) override;
    bool isConnected() const override { return m_connected; }
    std::optional<QString> name() const override;
    bool hasLocalParticipant() const override { return m_connected && m_canPublish; }
    QList<LiveTrackPublication> localVideoPublications() const override;
    LiveVideoTrack* remoteVideoTrack() const override;
    int remoteParticipantCount() const override { return m_remote; }

    QCoro::Task<void> setCameraEnabled(bool enabled) override;
    QCoro::Task<void> setMicrophoneEnabled(bool enabled) override;
    bool isCameraEnabled() const override { return m_cameraOn; }
    bool isMicrophoneEnabled() const override { return m_micOn; }
    QCoro::Task<void> switchCamera(QString deviceId) override;

    bool startRecording(QString path) override;
    QCoro::Task<std::optional<QString>> stopRecording() override;
    bool isRecording() const override { return !m_recordingTarget.isEmpty(); }

    QCoro::Task<void> disconnect() override;

    // Whether a capture (and so a camera, when it is the source) is running now.
    bool isCapturing() const { return m_capture && m_capture->isRunning(); }

private:
    QCoro::Task<void> publish();
    void pollStats();
    void endConnection(const QString& why);

    Options m_options;
    QString m_room;
    QString m_token;
    QString m_streamBase;
    QString m_statsUrl;
    QString m_captureFile;
    QString m_recordingTarget;
    bool m_connected = false;
    bool m_canPublish = false;
    bool m_cameraOn = false;
    bool m_micOn = false;
    bool m_published = false;
    int m_remote = 0;
    int m_statsFailures = 0;
    QNetworkAccessManager m_net;
    QTimer m_stats;
    std::unique_ptr<LiveCapture> m_capture;
    std::unique_ptr<LiveStreamWatcher> m_watcher;
    LiveVideoTrack* m_lastTrack = nullptr; // kept on show after the capture ends
};

} // namespace halvio::live
