#pragma once

#include "app/accounts/profile_update.h"
#include "app/accounts/user_profile.h"
#include "app/profiles/manage/profile_visitor.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

class AccountsApi;
class UserSettingsApi;

// What an account report came to: a new row, or one this reporter had already filed.
enum class AccountReportOutcome { Stored, AlreadyReported };

// The backend calls of the profile management screens: account reports, profile edits, the
// owner's visitors and the name and username change.
class ProfileManageApi {
public:
    struct Options {
        UserSettingsApi* settings = nullptr; // required: the root's
        // The activity log's writer (target id, target type, kind, extra data); an edit
        // records "update_profile" through it without waiting. None: nothing is recorded.
        std::function<QCoro::Task<>(QString, QString, QString, QJsonObject)> logActivity;
    };

    // `client`: the session's, whose user it acts for; `accounts`: that session's profile rows.
    ProfileManageApi(supabase::SupabaseClient& client, AccountsApi& accounts);
    ProfileManageApi(supabase::SupabaseClient& client, AccountsApi& accounts, Options options);

    // One row of `reports` per reporter and account; the backend stamps its own time. Throws
    // on failure (signed out included).
    QCoro::Task<AccountReportOutcome> reportAccount(QString reportedUserId, QString reason);

    // The visitors of `ownerId` (none: the signed-in user), as the backend lists them; only the
    // owner gets any. Empty on failure or when signed out.
    QCoro::Task<QList<ProfileVisitor>> getProfileVisitors(std::optional<QString> ownerId);

    // The signed-in user's own row; none when it has none. Throws on failure.
    QCoro::Task<std::optional<UserProfile>> fetchProfile(QString userId);
    // Writes the set fields of the signed-in user's row, then records which ones in the activity
    // log; throws UserFacingError with a clear text when the user name is taken, else the
    // backend's error.
    QCoro::Task<> updateProfile(ProfileUpdate update);
    // The user's settings row (and the profile's copy of show_birth_date); never throws.
    QCoro::Task<> updateSettings(QJsonObject changes);

    std::optional<QString> currentUserId() const;
    // The signed-in account's own address; empty when it has none.
    QString currentUserEmail() const;

private:
    AccountsApi& accounts() const { return m_accounts; }

    supabase::SupabaseClient& m_client;
    AccountsApi& m_accounts;
    Options m_options;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
