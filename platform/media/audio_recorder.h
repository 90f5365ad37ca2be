#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace halvio::media {

// Records from the microphone into a file. The interface lets tests stand in a recorder on a
// machine without a microphone; DeviceAudioRecorder is the real one.
class AudioRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool hasDevice() const = 0;
    // Starts recording into `path` (an .m4a file). Throws MediaError NoDevice without a
    // microphone, Failed when the recorder cannot start.
    virtual void start(const QString& path) = 0;
    // Stops and gives the finished file's path. Throws MediaError when nothing was recorded.
    virtual QCoro::Task<QString> stop() = 0;
    // Stops and deletes the file.
    virtual void cancel() = 0;
    virtual bool isRecording() const = 0;
    // Length recorded so far.
    virtual qint64 durationMs() const = 0;
};

} // namespace halvio::media
