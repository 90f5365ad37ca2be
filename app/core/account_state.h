#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace halvio {

// What a sign-in does with the account-state columns of the user's profile row ("status",
// "deactivated_until", "deleted_at"). Decides fail-closed: a deactivated account whose end
// cannot be read stays out.
class AccountState {
public:
    enum class Action {
        Allow,          // active, no row, or a state that needs nothing
        Reactivate,     // the deactivation has ended: restore, then let in
        CancelDeletion, // the deletion is still ahead: restore, then let in
        Refuse,         // sign out and show `message`
    };

    struct Decision {
        Action action = Action::Allow;
        QString message; // only for Refuse
    };

    static Decision decide(const QJsonObject& row, const QDateTime& now);

    // ISO-8601 text of the server; none when absent, null or unreadable.
    static QDateTime parseTime(const QJsonValue& value);
};

} // namespace halvio
