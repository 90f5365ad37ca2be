#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvio::media {

// The default camera with its preview widget, a still capture and a video recorder. Made for a
// window that owns it: it goes with that window.
class CameraSession {
public:
    struct Events {
        std::function<void(const QString& text)> failed;
        std::function<void(const QString& path)> photoSaved;
        std::function<void()> recordingStopped;
    };

    virtual ~CameraSession() = default;
    virtual QWidget* preview() const = 0;
    virtual void start() = 0;
    // A JPEG file.
    virtual void capturePhoto(const QString& path) = 0;
    // MPEG-4 with H.264 and AAC.
    virtual void startRecording(const QString& path) = 0;
    virtual void stopRecording() = 0;
    virtual bool isRecording() const = 0;
};

} // namespace halvio::media
