#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The settings screens' own backend calls: the administrator check, and the password checks
// and changes. A password check proves the password on the signed-in session itself (the
// auth service's current-password check), so the session, its assurance level (aal2) and its
// realtime channels stay as they were.
class SettingsApi {
public:
    struct Options {
        QObject* requestOwner = nullptr;            // null: itself
    };

    // `client`: the session's, whose user it acts for.
    explicit SettingsApi(supabase::SupabaseClient& client);
    SettingsApi(supabase::SupabaseClient& client, Options options);

    // True only when the backend says the signed-in user is an administrator; false on any
    // failure or without a user.
    QCoro::Task<bool> isAdministrator();
    // Throws (BackendError or UserFacingError) unless `password` is the signed-in user's.
    QCoro::Task<> verifyPassword(QString password);
    // verifyPassword as an answer: false on any refusal or failure.
    QCoro::Task<bool> passwordMatches(QString password);
    // Sets a new password, proven by the current one. Passwords go as typed.
    QCoro::Task<> updatePassword(QString newPassword, QString currentPassword);
    // The signed-in user's display name; none without a user or a name, and when the read
    // fails or is cancelled.
    QCoro::Task<std::optional<QString>> currentDisplayName();
    // Sends the code of a pending e-mail change to `email` again.
    QCoro::Task<> resendEmailChange(QString email);
    // Starts moving the account to `newEmail`, proven by the current password on the
    // signed-in session (which stays). Throws UserFacingError: "كلمة المرور غير صحيحة", "البريد
    // الإلكتروني مستخدم بالفعل" or "فشل في تغيير البريد الإلكتروني: " and the cause.
    QCoro::Task<> changeEmail(QString newEmail, QString currentPassword);
    // One code of the pending change, sent to `email`; true once the account holds
    // `newEmail` (the backend also asks the current address to agree: false until it has).
    // Throws UserFacingError "الرمز يجب أن يتكون من 6 أرقام" or the backend's refusal.
    QCoro::Task<bool> verifyEmailChange(QString email, QString code, QString newEmail);
    // The signed-in session's address; empty without one.
    QString currentEmail() const;

    supabase::SupabaseClient& client() const { return m_client; }

private:
    supabase::SupabaseClient& m_client;
    Options m_options;
    supabase::RequestOwner m_requests{client(), m_options.requestOwner};
};

} // namespace halvio
