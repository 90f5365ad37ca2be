#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvio {

class ProfilePage;

// The openers of the profile management screens; what they open elsewhere goes through the
// window's screen opener.
struct ProfileManageScreens {
    // The pages of this area, pushed on the navigator of `from`.
    static void openVisitors(QWidget* from, std::optional<QString> userId = std::nullopt);
    static void openProfileInfo(QWidget* from);
    // The options sheet of another user's profile, and the owner's edit sheet (the details
    // card's "تعديل التفاصيل" and the profile's edit entry open it).
    static void openOptionsSheet(ProfilePage& page);
    static void openEditSheet(ProfilePage& page);
    // The owner's picture entry (app bar edit button, side panel): the sheet with the current
    // picture and cover, their change flows and the way to the edit dialog.
    static void openPictureSheet(ProfilePage& page);
};

// Fills the profile screen's openers (options sheet, visitors) and the hooks this area needs of
// others; called once from start-up.
void registerProfileManageScreens();

} // namespace halvio
