#pragma once

#include "platform/media/camera_capture.h"

namespace halvio::media {

// CameraCapture on Qt Multimedia: a dialog with the camera's preview, a capture (or record /
// stop) button and a cancel button.
class DeviceCameraCapture : public CameraCapture {
    Q_OBJECT
public:
    explicit DeviceCameraCapture(QObject* parent = nullptr);

    bool hasCamera() const override;
    QCoro::Task<std::optional<QString>> takePhoto(QWidget* parent) override;
    QCoro::Task<std::optional<QString>> recordVideo(QWidget* parent, int maxSeconds) override;

private:
    QCoro::Task<std::optional<QString>> capture(QWidget* parent, bool video, int maxSeconds);
};

} // namespace halvio::media
