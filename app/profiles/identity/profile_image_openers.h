#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// The profile picture and cover screens, for the profile screen and its card. The images area
// registers them at start-up (ProfileImageScreens::install); an unregistered opener does
// nothing. A coroutine caller names the task before awaiting it:
//
//     auto change = ProfileImageOpeners::instance().startAvatarChangeFlow(this, reload);
//     const bool published = co_await std::move(change);
class ProfileImageOpeners {
public:
    using Reload = std::function<QCoro::Task<>()>;
    // Runs the change flow; after a publish awaits `reload` and shows the success message;
    // shows a failure message on an error. True when a picture was published.
    using ChangeFlow = std::function<QCoro::Task<bool>(QWidget* context, Reload reload)>;

    // What the owner's edit sheet shows and does.
    struct EditSheet {
        QString avatarUrl;
        QString coverUrl;
        QString name;     // the profile row's name
        QString userName; // the name the screen was opened with
        QString bio;
        Reload reload;
        // "تعديل المعلومات الشخصية": the screen's edit dialog.
        std::function<void()> editInfo;
    };
    using OpenEditSheet = std::function<void(QWidget* context, EditSheet sheet)>;

    static ProfileImageOpeners& instance();

    ChangeFlow startAvatarChangeFlow;
    ChangeFlow startCoverChangeFlow;
    OpenEditSheet openEditSheet;
};

} // namespace halvio
