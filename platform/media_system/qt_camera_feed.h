#pragma once

#include "platform/media/device_feed.h"

#include <QCameraDevice>
#include <QImage>
#include <QObject>

#include <functional>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace halvio::media {

// A camera running into a video sink, each picture handed on as an image.
class QtCameraFeed : public QObject, public DeviceFeed {
public:
    QtCameraFeed(const QCameraDevice& device, std::function<void(const QImage&)> frameTaken);
    ~QtCameraFeed() override;

private:
    void onFrame(const QVideoFrame& frame);

    std::function<void(const QImage&)> m_frameTaken;
    QCamera* m_camera;
    QMediaCaptureSession* m_session;
    QVideoSink* m_sink;
};

} // namespace halvio::media
