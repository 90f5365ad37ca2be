#pragma once

#include "app/core/json_row.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace halvio {

class PreferenceStore;
namespace supabase {
class SupabaseClient;
}

// The account-security layer: this installation's device id (one per installation, shared by
// every account on it), the report of the signed-in session, the user's known devices and
// sign-in history, the two alert switches, and the answers to a sign-in alert. The backend
// takes the user from the session and ends sessions itself; the client never writes history
// rows or alerts.
class SecurityService {
public:
    struct Options {
        PreferenceStore* preferences = nullptr;     // null: the process's store
        QObject* requestOwner = nullptr;            // null: itself
    };
    struct Settings {
        bool loginAlerts = true;
        bool suspiciousAlerts = true;
    };

    static const QString deviceIdKey; // "secure_device_id"

    // `client`: the session's, whose user it acts for.
    explicit SecurityService(supabase::SupabaseClient& client);
    SecurityService(supabase::SupabaseClient& client, Options options);

    // Made and stored on first use, then never changed.
    QString deviceId();
    // "Windows PC" on Windows, else the system's product name ("Unknown Device" without one).
    static QString deviceName();

    // These four never fail towards the caller (a debug line); without a user they do nothing.
    QCoro::Task<> recordCurrentSession();
    // The same record for a caller that tries again: a failure raises.
    QCoro::Task<> recordSession();
    QCoro::Task<> trustCurrentDevice();
    QCoro::Task<> forcePasswordReset();
    QCoro::Task<> revokeOtherDevices();

    // Empty on failure.
    QCoro::Task<QList<JsonRow>> getKnownDevices();
    // The 20 newest; empty on failure.
    QCoro::Task<QList<JsonRow>> getLoginHistory();
    // Both on when unread or absent.
    QCoro::Task<Settings> getSecuritySettings();
    // These fail towards the caller.
    QCoro::Task<> revokeDevice(QString deviceId);
    QCoro::Task<> toggleLoginAlerts(bool value);
    QCoro::Task<> toggleSuspiciousAlerts(bool value);

    // The client of its session.
    supabase::SupabaseClient& client() const { return m_client; }

private:
    QCoro::Task<> writeSwitch(QString column, bool value);
    PreferenceStore& preferences() const;

    supabase::SupabaseClient& m_client;
    Options m_options;
    supabase::RequestOwner m_requests{client(), m_options.requestOwner};
};

} // namespace halvio
