#pragma once

#include "platform/media/audio_recorder.h"

class QMediaCaptureSession;
class QAudioInput;
class QMediaRecorder;

namespace halvio::media {

// AudioRecorder on Qt Multimedia's capture session (AAC in MPEG-4).
class DeviceAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    explicit DeviceAudioRecorder(QObject* parent = nullptr);
    ~DeviceAudioRecorder() override;

    bool hasDevice() const override;
    void start(const QString& path) override;
    QCoro::Task<QString> stop() override;
    void cancel() override;
    bool isRecording() const override;
    qint64 durationMs() const override;

private:
    QMediaCaptureSession* m_session = nullptr;
    QAudioInput* m_input = nullptr;
    QMediaRecorder* m_recorder = nullptr;
    QString m_path;
};

} // namespace halvio::media
