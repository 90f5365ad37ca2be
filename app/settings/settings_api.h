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
        supabase::SupabaseClient* client = nullptr; // null: the process's client
        QObject* requestOwner = nullptr;            // null: itself
    };

    SettingsApi();
    explicit SettingsApi(Options options);

    // True only when the backend says the signed-in user is an administrator; false on any
    // failure or without a user.
    QCoro::Task<bool> isAdministrator();
    // Throws (BackendError or UserFacingError) unless `password` is the signed-in user's.
    QCoro::Task<> verifyPassword(QString password);
    // Sets a new password, proven by the current one. Passwords go as typed.
    QCoro::Task<> updatePassword(QString newPassword, QString currentPassword);
    // The signed-in user's display name; none without a user or a name, and when the read
    // fails or is cancelled.
    QCoro::Task<std::optional<QString>> currentDisplayName();
    // Sends the code of a pending e-mail change to `email` again.
    QCoro::Task<> resendEmailChange(QString email);

    supabase::SupabaseClient& client() const;

private:
    Options m_options;
    supabase::RequestOwner m_requests{client(), m_options.requestOwner};
};

} // namespace halvio
