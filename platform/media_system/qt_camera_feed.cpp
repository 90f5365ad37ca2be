/*
 * Runs a camera through a capture session into a video sink and hands each valid frame to the
 * callback as an image. The camera starts in the constructor, once the sink is connected.
 */
#include "platform/media_system/qt_camera_feed.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QVideoFrame>
#include <QVideoSink>

namespace halvio::media {

QtCameraFeed::QtCameraFeed(const QCameraDevice& device,
                           std::function<void(const QImage&)> frameTaken)
    : m_frameTaken(std::move(frameTaken))
    , m_camera(new QCamera(device))
    , m_session(new QMediaCaptureSession)
    , m_sink(new QVideoSink) {
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QtCameraFeed::onFrame);
    m_camera->start();
}

QtCameraFeed::~QtCameraFeed() {
    // Cut before stopping, so a frame delivered during teardown no longer reaches the callback.
    // The three objects have no parent, hence the deletes below.
    disconnect(m_sink, nullptr, this, nullptr);
    m_camera->stop();
    // The session before what it joins.
    delete m_session;
    delete m_sink;
    delete m_camera;
}

void QtCameraFeed::onFrame(const QVideoFrame& frame) {
    if (frame.isValid())
        m_frameTaken(frame.toImage());
}

} // namespace halvio::media
