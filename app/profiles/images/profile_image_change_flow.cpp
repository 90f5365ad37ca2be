/*
 * Takes a screen from a tap to a published picture. chooseSource() shows a sheet and turns the
 * tapped row into a Source; run() fetches a file path from that source, refuses oversized files
 * and hands the raw bytes to an edit page, whose closing value becomes the result.
 * startFromScreen() wraps such a run with the reload and the messages for the calling screen.
 * These are coroutines that can outlive the widget they were given, so a QPointer to it is checked
 * after a wait before the widget is used again.
 */
#include "app/profiles/images/profile_image_change_flow.h"

#include "app/core/error_utils.h"
#include "platform/media/camera_capture.h"
#include "platform/media/device_camera_capture.h"
#include "platform/media/media_picker.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A click closes the sheet with `result`, which is the value chooseSource() is waiting for. The
// row carries its answer in the captured variant, so a new source needs only another row and an
// enum value.
QPushButton* sourceRow(QWidget* sheet, const QString& icon, const QString& text,
                       const QString& objectName, const QVariant& result) {
    auto* row = new QPushButton(Icons::icon(icon, sheet->palette().color(QPalette::WindowText), 24),
                                text, sheet);
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setIconSize({24, 24});
    row->setMinimumHeight(48);
    QObject::connect(row, &QPushButton::clicked, sheet,
                     [sheet, result] { closeSheet(sheet, result); });
    return row;
}

} // namespace

QCoro::Task<std::optional<ProfileImageChangeFlow::Source>>
ProfileImageChangeFlow::chooseSource(QWidget* context) {
    auto* sheet = new QWidget;
    sheet->setObjectName(u"imageSourceSheet"_s);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(8, 8, 8, 16);
    layout->setSpacing(0);
    layout->addWidget(sourceRow(sheet, u"photo_camera"_s, u"التقاط صورة"_s, u"sourceCamera"_s,
                                QVariant(int(Source::Camera))));
    layout->addWidget(sourceRow(sheet, u"photo_library"_s, u"اختيار من المعرض"_s,
                                u"sourceGallery"_s, QVariant(int(Source::Gallery))));
    layout->addWidget(sourceRow(sheet, u"cancel"_s, u"إلغاء"_s, u"sourceCancel"_s, QVariant()));
    const PageResult shown = showBottomSheet(context, sheet);
    const QVariant chosen = co_await shown;
    // Validity, not the number, tells a choice from a cancel: Camera travels as 0, and toInt() on
    // an invalid variant is 0 too, so without this test the cancel row would open the camera.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return Source(chosen.toInt());
}

QCoro::Task<bool> ProfileImageChangeFlow::run(QWidget* context, Pickers pickers,
                                              EditPageFactory makeEditPage) {
    QPointer<QWidget> screen{context};
    const auto source = co_await chooseSource(context);
    if (!screen || !source)
        co_return false;

    // Stays unset when the gallery was chosen but no picker was supplied; that case then ends as
    // false, like a cancelled pick.
    std::optional<QString> path;
    if (*source == Source::Camera) {
        // Declared outside the inner `if` so that a camera created here lives until takePhoto()
        // has finished; `camera` is only a plain pointer to it.
        std::unique_ptr<media::CameraCapture> ownCamera;
        media::CameraCapture* camera = pickers.camera;
        if (!camera) {
            ownCamera = std::make_unique<media::DeviceCameraCapture>();
            camera = ownCamera.get();
        }
        path = co_await camera->takePhoto(context);
    } else if (pickers.picker) {
        path = co_await pickers.picker->pickFile(context, media::MediaPicker::Kind::Image);
    }
    // The last check of the screen before the edit page is pushed: nothing between here and the
    // push suspends, so `context` stays usable throughout.
    if (!screen || !path || path->isEmpty())
        co_return false;

    const QFileInfo info(*path);
    // Measuring first refuses a large file without reading it. The limit is inclusive: 5,242,880
    // bytes pass, 5,242,881 do not.
    if (info.size() > kMaxBytes) {
        showSnackBar(context, u"حجم الصورة كبير جداً. الحد الأقصى 5MB."_s);
        co_return false;
    }
    QFile file(*path);
    // An unreadable file is reported as an exception, not as false, so the caller can tell it from
    // a cancel; startFromScreen() turns it into the failure message.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // Read at most the limit and one byte more: a file that grew since it was measured is
    // still refused.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        showSnackBar(context, u"حجم الصورة كبير جداً. الحد الأقصى 5MB."_s);
        co_return false;
    }
    const PageResult edited = Navigator::of(context).push(makeEditPage(bytes));
    const QVariant result = co_await edited;
    if (!screen)
        co_return false;
    // An invalid variant converts to false, so an edit page closed without a result counts as not
    // published.
    co_return result.toBool();
}

QCoro::Task<bool> ProfileImageChangeFlow::startFromScreen(QWidget* context,
                                                          std::function<QCoro::Task<bool>()> flow,
                                                          std::function<QCoro::Task<>()> reload,
                                                          QString successMessage,
                                                          QString failurePrefix) {
    QPointer<QWidget> screen{context};
    try {
        auto change = flow();
        const bool published = co_await std::move(change);
        // With the screen gone there is nothing to reload or tell, but the caller still gets the
        // real outcome of the flow.
        if (!screen || !published)
            co_return published;
        // `reload` may be empty; calling an empty std::function would throw and end in the failure
        // message.
        if (reload) {
            auto reloading = reload();
            co_await std::move(reloading);
        }
        // Checked again because the screen may have been closed while the reload was awaited.
        if (screen)
            showSnackBar(context, successMessage);
        co_return true;
    } catch (const std::exception& e) {
        if (screen)
            showSnackBar(context, failurePrefix + ErrorUtils::errorText(e));
    }
    co_return false;
}

} // namespace halvio
