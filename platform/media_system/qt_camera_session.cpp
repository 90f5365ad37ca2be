/*
 * Joins the default camera, a preview, a still capture and a recorder in one capture session and
 * passes their signals on to the owner's callbacks. Photos and recordings are asked for by path,
 * and their outcome arrives later through those callbacks.
 */
#include "platform/media_system/qt_camera_session.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <QVideoWidget>

namespace halvio::media {

QtCameraSession::QtCameraSession(QWidget* owner, Events events)
    : QObject(owner)
    , m_events(std::move(events))
    , m_preview(new QVideoWidget(owner))
    , m_session(new QMediaCaptureSession(this))
    , m_camera(new QCamera(QMediaDevices::defaultVideoInput(), this))
    , m_capture(new QImageCapture(this))
    , m_recorder(new QMediaRecorder(this)) {
    m_session->setCamera(m_camera);
    m_session->setVideoOutput(m_preview);
    m_session->setImageCapture(m_capture);
    m_session->setRecorder(m_recorder);
    connect(m_camera, &QCamera::errorOccurred, this, [this](auto, const QString& text) {
        // A callback may be left unset; calling an empty std::function would throw.
        if (m_events.failed)
            m_events.failed(text);
    });
    connect(m_capture, &QImageCapture::imageSaved, this, [this](int, const QString& file) {
        if (m_events.photoSaved)
            m_events.photoSaved(file);
    });
    connect(m_recorder, &QMediaRecorder::recorderStateChanged, this,
            [this](QMediaRecorder::RecorderState state) {
                // A pause is not reported. Going by the state covers a recorder that stops by
                // itself as well as stopRecording().
                if (state == QMediaRecorder::StoppedState && m_events.recordingStopped)
                    m_events.recordingStopped();
            });
}

QWidget* QtCameraSession::preview() const {
    return m_preview;
}

void QtCameraSession::start() {
    m_camera->start();
}

void QtCameraSession::capturePhoto(const QString& path) {
    // Returns before the file is written; photoSaved brings the final file name.
    m_capture->captureToFile(path);
}

void QtCameraSession::startRecording(const QString& path) {
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    // Format and location must be set before record(), which starts with the settings it finds.
    m_recorder->setMediaFormat(format);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    m_recorder->record();
}

void QtCameraSession::stopRecording() {
    m_recorder->stop();
}

bool QtCameraSession::isRecording() const {
    // A paused recorder counts as not recording.
    return m_recorder->recorderState() == QMediaRecorder::RecordingState;
}

} // namespace halvio::media
