#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace halvio {

// Where the account flows hand over to services that live elsewhere (system messages,
// activity log, follow suggestions and requests). Unset: the step is skipped. Those services
// set them once at start-up.
struct AccountsHooks {
    // Awaited after a sign-up created a user; a failure is dropped.
    static inline std::function<QCoro::Task<>(const QString& userId)> sendWelcomeMessage;
    // Started after a profile update with the changed column names; not awaited, never fails.
    static inline std::function<void(const QString& userId, const QStringList& fields)>
        recordProfileUpdate;
    // Shows the people to follow over the wizard; calls `done` with the marked ids or `skip`.
    static inline std::function<void(QWidget* wizard, std::function<void(QStringList)> done,
                                     std::function<void()> skip)>
        showFollowSuggestions;
    // One follow request; its outcome is not looked at.
    static inline std::function<QCoro::Task<>(const QString& userId)> sendFollowRequest;
    // Awaited while the session is still there, before a sign-out, a switch to another saved
    // account or an add-account sign-out drops it (the presence row goes offline). Bounded in
    // time by whoever sets it; a failure is dropped.
    static inline std::function<QCoro::Task<>()> beforeSessionEnds;
    // Called once a switch to another saved account is over, whether it succeeded or the
    // earlier account was restored.
    static inline std::function<void()> afterAccountSwitch;
};

} // namespace halvio
