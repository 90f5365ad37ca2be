#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// What the owner's picture sheet shows and does: the current picture, cover, name and bio, the
// two change flows and the way to the details edit dialog.
struct ProfilePictureSheet {
    using Reload = std::function<QCoro::Task<>()>;
    // Runs a change flow over `context`; after a publish awaits `reload` and shows the success
    // message; shows a failure message on an error. True when a picture was published.
    using ChangeFlow = std::function<QCoro::Task<bool>(QWidget* context, Reload reload)>;

    QString avatarUrl;
    QString coverUrl;
    QString name;     // the profile row's name
    QString userName; // the name the screen was opened with
    QString bio;
    Reload reload;
    ChangeFlow changeAvatar;
    ChangeFlow changeCover;
    // "تعديل المعلومات الشخصية": the screen's edit dialog.
    std::function<void()> editInfo;
};

} // namespace halvio
