#pragma once

#include "platform/media/camera_session.h"

#include <QObject>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QMediaRecorder;
class QVideoWidget;

namespace halvio::media {

// CameraSession on the default camera: a preview widget, a still capture and a recorder in one
// capture session, all children of the owning window.
class QtCameraSession : public QObject, public CameraSession {
public:
    QtCameraSession(QWidget* owner, Events events);

    QWidget* preview() const override;
    void start() override;
    void capturePhoto(const QString& path) override;
    void startRecording(const QString& path) override;
    void stopRecording() override;
    bool isRecording() const override;

private:
    Events m_events;
    QVideoWidget* m_preview;
    QMediaCaptureSession* m_session;
    QCamera* m_camera;
    QImageCapture* m_capture;
    QMediaRecorder* m_recorder;
};

} // namespace halvio::media
