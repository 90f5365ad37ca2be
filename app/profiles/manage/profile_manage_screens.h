#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvio {

// The openers of the profile management screens, and what those screens open elsewhere. The
// areas that own the other screens fill the hooks at start-up (registerProfileManageScreens).
struct ProfileManageScreens {
    // A user's profile screen by id; unset: nothing opens.
    std::function<void(QWidget* from, const QString& userId)> openProfile;
    // The e-mail change page; completes when it closes. Unset: the name page offers no change.
    std::function<QCoro::Task<>(QWidget* from)> changeEmail;

    static ProfileManageScreens& instance();

    // The pages of this area, pushed on the navigator of `from`.
    static void openVisitors(QWidget* from, std::optional<QString> userId = std::nullopt);
    static void openProfileInfo(QWidget* from);
};

// Fills the hooks this area offers to others; called once from start-up.
void registerProfileManageScreens();

} // namespace halvio
