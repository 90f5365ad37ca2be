/*
 * Gives the recording interface a Qt implementation that keeps the owner's callbacks and three Qt
 * objects, and no recording state of its own.
 */
#pragma once

#include "platform/media/recorder_engine.h"

#include <QObject>

class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

namespace halvio::media {

// RecorderEngine on a capture session of the default microphone and a QMediaRecorder.
class QtRecorderEngine : public QObject, public RecorderEngine {
public:
    explicit QtRecorderEngine(Events events);
    ~QtRecorderEngine() override;

    QString record(const QString& path) override;
    void stop() override;
    bool isRecording() const override;
    bool isStopped() const override;
    QString writtenPath() const override;
    qint64 durationMs() const override;

private:
    // stateChanged may be left empty; it is tested before each call.
    Events m_events;
    // This and the next two are children of the engine, which deletes them.
    QMediaCaptureSession* m_session;
    QAudioInput* m_input;
    QMediaRecorder* m_recorder;
};

} // namespace halvio::media
