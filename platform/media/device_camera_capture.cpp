/*
 * Shows a dialog with a camera preview and returns the path of the photo or video taken in it.
 * takePhoto() and recordVideo() share one coroutine, capture(), which opens the dialog and waits
 * for it to finish. The session's callbacks write the result or an error and close the dialog; the
 * coroutine reads them afterwards. The temporary file is made up front and removed on each ending
 * that returns no path.
 */
#include "platform/media/device_camera_capture.h"

#include "platform/media/media_error.h"
#include "platform/media/media_system.h"
#include "platform/media/temp_files.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::media {

DeviceCameraCapture::DeviceCameraCapture(QObject* parent)
    : CameraCapture(parent) {}

bool DeviceCameraCapture::hasCamera() const {
    return !MediaSystem::instance().cameras().isEmpty();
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

    // The dialog deletes itself on closing, so the callbacks check this guarded pointer before
    // using it.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(video ? u"تسجيل فيديو"_s : u"التقاط صورة"_s);

    const QString path = TempFiles::instance().create(
        video ? u"camera_video_"_s : u"camera_photo_"_s, video ? u".mp4"_s : u".jpg"_s);
    // Result and error are shared with the callbacks because both must outlive the dialog: they
    // are read after it has closed.
    auto result = std::make_shared<std::optional<QString>>();
    auto error = std::make_shared<QString>();

    CameraSession::Events events;
    events.failed = [dialog, error](const QString& t) {
        *error = t;
        if (dialog)
            dialog->reject();
    };
    events.photoSaved = [dialog, result](const QString& file) {
        *result = file;
        if (dialog)
            dialog->accept();
    };
    // Runs however the recording was stopped, by the button or by the time limit. An empty file
    // sets no result and leaves the dialog open.
    events.recordingStopped = [dialog, result, path] {
        if (QFileInfo(path).size() > 0) {
            *result = path;
            if (dialog)
                dialog->accept();
        }
    };
    CameraSession* camera = MediaSystem::instance().createCameraSession(dialog, std::move(events));
    if (!camera) {
        // The dialog was never opened, so no close will delete it and it has to be deleted here.
        delete dialog.data();
        TempFiles::instance().remove(path);
        throw MediaError(MediaError::Kind::NoDevice, MediaError::noCameraMessage());
    }

    auto* layout = new QVBoxLayout(dialog);
    QWidget* preview = camera->preview();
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

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The timer belongs to the dialog, so closing early also cancels the limit.
    auto* limit = new QTimer(dialog);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, dialog, [camera] { camera->stopRecording(); });
    // For a video the same button starts and then stops; for a photo each click takes a picture.
    // The result comes later through the session's callbacks, not from this click. A maxSeconds of
    // 30 sets the timer to 30000 ms, and 0 means no limit.
    QObject::connect(action, &QPushButton::clicked, dialog, [=] {
        if (!video) {
            camera->capturePhoto(path);
            return;
        }
        if (camera->isRecording()) {
            camera->stopRecording();
            return;
        }
        camera->startRecording(path);
        action->setText(u"إيقاف"_s);
        if (maxSeconds > 0)
            limit->start(maxSeconds * 1000);
    });
    camera->start();
    // open() returns immediately, so the event loop keeps running while the coroutine waits.
    // Accepting, rejecting and closing the window all lead to finished().
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // An error outweighs a result that was stored before it.
    if (!error->isEmpty()) {
        TempFiles::instance().remove(path);
        throw MediaError(MediaError::Kind::Failed, u"تعذر تشغيل الكاميرا"_s, *error);
    }
    // No error and no result means the user cancelled, so the unused file is removed and nothing
    // is returned.
    if (!*result)
        TempFiles::instance().remove(path);
    co_return *result;
}

} // namespace halvio::media
