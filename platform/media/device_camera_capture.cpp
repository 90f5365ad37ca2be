#include "platform/media/device_camera_capture.h"

#include "platform/media/media_error.h"
#include "platform/media/temp_files.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

using namespace Qt::StringLiterals;

namespace halvio::media {

DeviceCameraCapture::DeviceCameraCapture(QObject* parent)
    : CameraCapture(parent) {}

bool DeviceCameraCapture::hasCamera() const {
    return !QMediaDevices::videoInputs().isEmpty();
}

QCoro::Task<std::optional<QString>> DeviceCameraCapture::takePhoto(QWidget* parent) {
    return capture(parent, false, 0);
}

QCoro::Task<std::optional<QString>> DeviceCameraCapture::recordVideo(QWidget* parent,
                                                                     int maxSeconds) {
    return capture(parent, true, maxSeconds);
}

QCoro::Task<std::optional<QString>> DeviceCameraCapture::capture(QWidget* parent, bool video,
                                                                 int maxSeconds) {
    if (!hasCamera())
        throw MediaError(MediaError::Kind::NoDevice, MediaError::noCameraMessage());

    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(video ? u"تسجيل فيديو"_s : u"التقاط صورة"_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* preview = new QVideoWidget(dialog);
    preview->setMinimumSize(480, 360);
    layout->addWidget(preview);
    auto* buttons = new QHBoxLayout;
    auto* action = new QPushButton(video ? u"بدء التسجيل"_s : u"التقاط"_s, dialog);
    action->setObjectName(u"cameraAction"_s);
    auto* cancel = new QPushButton(u"إلغاء"_s, dialog);
    cancel->setObjectName(u"cameraCancel"_s);
    buttons->addWidget(action);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    auto* session = new QMediaCaptureSession(dialog);
    auto* camera = new QCamera(QMediaDevices::defaultVideoInput(), dialog);
    session->setCamera(camera);
    session->setVideoOutput(preview);
    auto* imageCapture = new QImageCapture(dialog);
    auto* recorder = new QMediaRecorder(dialog);
    session->setImageCapture(imageCapture);
    session->setRecorder(recorder);

    const QString path = TempFiles::instance().create(
        video ? u"camera_video_"_s : u"camera_photo_"_s, video ? u".mp4"_s : u".jpg"_s);
    auto result = std::make_shared<std::optional<QString>>();
    auto error = std::make_shared<QString>();

    QObject::connect(camera, &QCamera::errorOccurred, dialog,
                     [dialog, error](auto, const QString& t) {
                         *error = t;
                         dialog->reject();
                     });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(imageCapture, &QImageCapture::imageSaved, dialog,
                     [dialog, result](int, const QString& file) {
                         *result = file;
                         dialog->accept();
                     });
    auto* limit = new QTimer(dialog);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, recorder, &QMediaRecorder::stop);
    QObject::connect(recorder, &QMediaRecorder::recorderStateChanged, dialog,
                     [dialog, recorder, result, path](QMediaRecorder::RecorderState s) {
                         if (s == QMediaRecorder::StoppedState && QFileInfo(path).size() > 0) {
                             *result = path;
                             dialog->accept();
                         }
                         Q_UNUSED(recorder);
                     });
    QObject::connect(action, &QPushButton::clicked, dialog, [=] {
        if (!video) {
            imageCapture->captureToFile(path);
            return;
        }
        if (recorder->recorderState() == QMediaRecorder::RecordingState) {
            recorder->stop();
            return;
        }
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setVideoCodec(QMediaFormat::VideoCodec::H264);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        recorder->setMediaFormat(format);
        recorder->setOutputLocation(QUrl::fromLocalFile(path));
        recorder->record();
        action->setText(u"إيقاف"_s);
        if (maxSeconds > 0)
            limit->start(maxSeconds * 1000);
    });
    camera->start();
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!error->isEmpty()) {
        TempFiles::instance().remove(path);
        throw MediaError(MediaError::Kind::Failed, u"تعذر تشغيل الكاميرا"_s, *error);
    }
    if (!*result)
        TempFiles::instance().remove(path);
    co_return *result;
}

} // namespace halvio::media
