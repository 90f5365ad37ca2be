#pragma once

#include "app/profiles/images/profile_image_publisher.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvio::media {
class CameraCapture;
class MediaPicker;
} // namespace halvio::media

namespace halvio {

// The road shared by the avatar and cover changes: choose camera or gallery, pick a picture,
// refuse one above 5 MiB, read it and push the edit page; true only when that page closes
// with true (published). Every step stops when the calling screen is gone.
class ProfileImageChangeFlow {
public:
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
    enum class Source { Camera, Gallery };

    struct Pickers {
        media::MediaPicker* picker = nullptr;
        // Null: the device's camera.
        media::CameraCapture* camera = nullptr;
    };
    using EditPageFactory = std::function<QWidget*(QByteArray bytes)>;

    static QCoro::Task<bool> run(QWidget* context, Pickers pickers, EditPageFactory makeEditPage);
    // run() with an edit page of type EditPage, built as EditPage(bytes, publish).
    template <typename EditPage>
    static QCoro::Task<bool> runWith(QWidget* context, Pickers pickers,
                                     ProfileImagePublisher::Options publish) {
        const EditPageFactory factory = [publish](QByteArray bytes) {
            return static_cast<QWidget*>(new EditPage(std::move(bytes), publish));
        };
        co_return co_await run(context, pickers, factory);
    }
    // The source sheet: "التقاط صورة", "اختيار من المعرض", "إلغاء"; none when dismissed.
    static QCoro::Task<std::optional<Source>> chooseSource(QWidget* context);
    // The screen side of a change: run the flow, then reload and say so, or show the failure.
    static QCoro::Task<bool> startFromScreen(QWidget* context,
                                             std::function<QCoro::Task<bool>()> flow,
                                             std::function<QCoro::Task<>()> reload,
                                             QString successMessage, QString failurePrefix);
};

} // namespace halvio
