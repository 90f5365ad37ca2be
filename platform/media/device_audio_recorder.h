#pragma once

#include "platform/media/audio_recorder.h"
#include "platform/media/recorder_engine.h"

#include <memory>

namespace halvio::media {

// AudioRecorder on the media system's recorder (AAC in MPEG-4).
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

Q_SIGNALS:
    // The recorder started, paused or stopped.
    void recorderStateChanged();

private:
    std::unique_ptr<RecorderEngine> m_recorder;
    QString m_path;
};

} // namespace halvio::media
