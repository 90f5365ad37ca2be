#pragma once

#include <QString>

#include <functional>

namespace halvio::media {

// The media system's sound recorder on the default microphone: AAC in MPEG-4, high quality.
class RecorderEngine {
public:
    struct Events {
        // Recording started, paused or stopped.
        std::function<void()> stateChanged;
    };

    virtual ~RecorderEngine() = default;
    // Starts recording into `path`; the recorder's error text when it could not, else empty.
    virtual QString record(const QString& path) = 0;
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    virtual bool isStopped() const = 0;
    // The file the recorder wrote, when it names a local one; else empty.
    virtual QString writtenPath() const = 0;
    virtual qint64 durationMs() const = 0;
};

} // namespace halvio::media
