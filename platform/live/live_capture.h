#pragma once

#include "platform/live/live_room_token.h"
#include "platform/media/device_feed.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QProcess;
class QTcpServer;
class QTcpSocket;

namespace halvio::live {

class LiveVideoTrack;

// One capture of the camera and microphone (or, by the setting, a tone and a test pattern
// labelled "نمط اختبار") sent through an ffmpeg child process to a stream address, with a second
// output of the same encoding into a recording file. Pictures and sound reach ffmpeg over two
// loopback sockets, so turning the camera or microphone off stops that device and sends black
// or silence in its place. ended() fires once, when ffmpeg stops for any reason.
class LiveCapture : public QObject {
    Q_OBJECT
public:
    enum class Source { Camera, TestPattern };
    struct Options {
        Source source = Source::TestPattern;
        QString cameraId;      // empty: the first camera facing the user, else the first
        QString target;        // rtmp address of the stream with the token's last piece
        LiveTokenPieces token; // its other pieces travel in the connection
        QString recordingPath; // fragmented mp4, readable even when cut short
        QString ffmpeg = QStringLiteral("ffmpeg");
    };
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;
    static constexpr int kFps = 25;
    static constexpr int kSampleRate = 44100;

    explicit LiveCapture(Options options, QObject* parent = nullptr);
    ~LiveCapture() override;

    // The source the setting names, falling back to the test pattern when no camera exists.
    static Source sourceFromSetting(const QString& setting);

    bool start();
    // Ends the encoding gracefully (the recording is finished) and waits for ffmpeg.
    void stop();
    bool isRunning() const { return m_running; }
    QString lastError() const { return m_error; }

    void setVideoEnabled(bool enabled);
    void setAudioEnabled(bool enabled);
    bool isVideoEnabled() const { return m_videoOn; }
    bool isAudioEnabled() const { return m_audioOn; }
    void switchCamera(const QString& deviceId);
    // Whether a camera device is open right now.
    bool isCameraOpen() const { return m_camera != nullptr; }

    LiveVideoTrack* track() const { return m_track; }

Q_SIGNALS:
    void ended(const QString& error);

private:
    void tick();
    QImage testPattern() const;
    void openCamera();
    void closeCamera();
    void openMicrophone();
    void closeMicrophone();
    void finish(const QString& error);

    Options m_options;
    LiveVideoTrack* m_track;
    QTcpServer* m_videoServer = nullptr;
    QTcpServer* m_audioServer = nullptr;
    QPointer<QTcpSocket> m_videoSocket;
    QPointer<QTcpSocket> m_audioSocket;
    QProcess* m_process = nullptr;
    QTimer m_timer;
    std::unique_ptr<media::DeviceFeed> m_camera;
    std::unique_ptr<media::DeviceFeed> m_mic;
    QByteArray m_micBuffer;
    QImage m_cameraFrame;
    QString m_cameraId;
    QString m_error;
    qint64 m_ticks = 0;
    double m_phase = 0;
    bool m_running = false;
    bool m_videoOn = true;
    bool m_audioOn = true;
    bool m_finished = false;
};

} // namespace halvio::live
