#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class QWidget;

namespace halvio::media {

// Takes a photo or records a video from a camera. Nothing means the user cancelled; a machine
// without a camera throws MediaError NoDevice with "لا توجد كاميرا متصلة بهذا الجهاز". The
// interface lets tests stand in a camera; DeviceCameraCapture is the real one.
class CameraCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool hasCamera() const = 0;
    // The path of the photo (JPEG) or video (MP4), in the temporary folder.
    virtual QCoro::Task<std::optional<QString>> takePhoto(QWidget* parent) = 0;
    virtual QCoro::Task<std::optional<QString>> recordVideo(QWidget* parent, int maxSeconds) = 0;
};

} // namespace halvio::media
