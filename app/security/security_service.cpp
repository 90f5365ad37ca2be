/*
 * Ties the signed-in account to this device and carries the account's security actions to the
 * backend. A UUID kept in the preferences identifies the device in the session, trust and
 * revocation calls. Methods first resolve the user id: without one, most return quietly or with
 * empty or default values, while revokeDevice() and the alert switches throw. The same split holds
 * for failed requests: the background actions and reads log them and go on, so their callers
 * cannot tell a failure from an empty result, whereas recordSession(), revokeDevice() and the
 * switches let the exception through.
 */
#include "app/security/security_service.h"

#include "app/core/api_calls.h"
#include "app/core/app_config.h"
#include "app/core/user_facing_error.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcSecurity, "halvio.security")

namespace {
const QString devicesTable = u"known_devices"_s;
const QString historyTable = u"login_history"_s;
const QString settingsTable = u"user_settings"_s;
const supabase::OrderOptions newestFirst{.ascending = false};
} // namespace

// Renaming this key would orphan the stored id, and the device would turn up under a new one.
const QString SecurityService::deviceIdKey = u"secure_device_id"_s;

SecurityService::SecurityService(supabase::SupabaseClient& client)
    : SecurityService(client, Options{}) {}

SecurityService::SecurityService(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

// A store given in the options wins over the shared instance; it is not owned here and must
// outlive the service.
PreferenceStore& SecurityService::preferences() const {
    return m_options.preferences ? *m_options.preferences : PreferenceStore::instance();
}

QString SecurityService::deviceId() {
    // Synchronous on the UI thread: overlapping first calls cannot make two ids.
    const auto stored = preferences().getString(deviceIdKey);
    // Text that does not parse as a UUID counts as missing and is replaced below, so the backend
    // gets a well-formed id.
    if (stored && !QUuid::fromString(*stored).isNull())
        return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A failed write is just logged, and the new id is still returned so that the caller can go
    // on.
    if (!preferences().setString(deviceIdKey, made))
        qCDebug(lcSecurity) << "device id not stored";
    return made;
}

QString SecurityService::deviceName() {
#ifdef Q_OS_WIN
    return u"Windows PC"_s;
#else
    const QString product = QSysInfo::prettyProductName().trimmed();
    // An empty or undetermined system name gets a fixed text, and a long one is cut to 200
    // characters.
    return product.isEmpty() || product == u"unknown"_s ? u"Unknown Device"_s : product.left(200);
#endif
}

// Lets a failed request reach the caller; recordCurrentSession() is the variant that logs it
// instead.
QCoro::Task<> SecurityService::recordSession() {
    const auto uid = api::canonicalUserId(client());
    if (!uid)
        co_return;
    const QString name = deviceName();
    const QString id = deviceId();
    // The address and location go out as the text "Unknown" and the user agent as null, since
    // nothing here determines them. The arguments are locals, so they stay alive in the coroutine
    // frame until the call returns.
    const supabase::RpcArguments args{{u"p_user_id"_s, *uid},
                                      {u"p_ip"_s, u"Unknown"_s},
                                      {u"p_device_name"_s, name},
                                      {u"p_device_id"_s, id},
                                      {u"p_user_agent"_s, QJsonValue::Null},
                                      {u"p_location"_s, u"Unknown"_s}};
    const QString function = u"record_login_attempt"_s;
    co_await m_requests->rpc(function, args);
}

QCoro::Task<> SecurityService::recordCurrentSession() {
    try {
        co_await recordSession();
    } catch (const std::exception& e) {
        qCDebug(lcSecurity) << "Error recording session: " << e.what();
    }
}

// Finishes normally even when the request fails, so completion does not prove that the device was
// marked.
QCoro::Task<> SecurityService::trustCurrentDevice() {
    if (!api::canonicalUserId(client()))
        co_return;
    try {
        const supabase::RpcArguments args{{u"p_device_id"_s, deviceId()}};
        const QString function = u"trust_device"_s;
        co_await m_requests->rpc(function, args);
    } catch (const std::exception& e) {
        qCDebug(lcSecurity) << "Error trusting device: " << e.what();
    }
}

// Works in two steps: the server call marks the account, then a mail with the reset link is
// requested. A failure in the first ends the method before any mail; a failure in the second
// leaves the mark in place.
QCoro::Task<> SecurityService::forcePasswordReset() {
    const auto uid = api::canonicalUserId(client());
    if (!uid)
        co_return;
    const auto user = client().auth().currentUser();
    // Read before the server call, so the address is still at hand if the session changes during
    // the wait.
    const QString email = user ? user->email : QString();
    try {
        const supabase::RpcArguments args{{u"p_user_id"_s, *uid}};
        const QString function = u"force_password_reset_for_user"_s;
        co_await m_requests->rpc(function, args);
    } catch (const std::exception& e) {
        qCDebug(lcSecurity) << "Error forcing password reset: " << e.what();
        co_return;
    }
    if (email.isEmpty())
        co_return;
    try {
        QString site = AppConfig::instance().webSiteUrl;
        // Removes all trailing slashes, so "site//" gives "site/welcome" and not "site///welcome".
        while (site.endsWith(u'/'))
            site.chop(1);
        const QString redirect = site + u"/welcome"_s;
        co_await client().auth().resetPasswordForEmail(email, redirect);
    } catch (const std::exception& e) {
        qCDebug(lcSecurity) << "sendPasswordResetEmail failed: " << e.what();
    }
}

// Both calls name this device as the one to keep. The revocation comes first, and since they share
// one try block, a failure there means that no revocation request is recorded.
QCoro::Task<> SecurityService::revokeOtherDevices() {
    const auto uid = api::canonicalUserId(client());
    if (!uid)
        co_return;
    try {
        const QString id = deviceId();
        const supabase::RpcArguments args{{u"p_user_id"_s, *uid}, {u"p_device_id"_s, id}};
        const QString revoke = u"revoke_other_devices"_s;
        co_await m_requests->rpc(revoke, args);
        const supabase::RpcArguments request{
            {u"p_user_id"_s, *uid}, {u"p_device_id"_s, id}, {u"p_revoke_all_except"_s, true}};
        const QString record = u"create_session_revocation_request"_s;
        co_await m_requests->rpc(record, request);
    } catch (const std::exception& e) {
        qCDebug(lcSecurity) << "Error revoking other devices: " << e.what();
    }
}

QCoro::Task<QList<JsonRow>> SecurityService::getKnownDevices() {
    QList<JsonRow> rows;
    const auto uid = api::canonicalUserId(client());
    if (!uid)
        co_return rows;
    try {
        const auto resp = co_await m_requests->from(devicesTable)
                              .select(u"device_id,device_name,last_active,is_trusted"_s)
                              .eq(u"user_id"_s, *uid)
                              .order(u"last_active"_s, newestFirst);
        // toArray() gives an empty array when the answer is not one, and entries that are not
        // objects are skipped, so odd data shortens the list instead of throwing.
        for (const QJsonValue& v : resp.data.toArray())
            if (v.isObject())
                rows.append(JsonRow(v.toObject()));
    } catch (const std::exception& e) {
        qCDebug(lcSecurity) << "Error fetching devices: " << e.what();
    }
    co_return rows;
}

// Returns the 20 newest entries at most. As with the devices, an empty list can mean no user, no
// entries or a failed request.
QCoro::Task<QList<JsonRow>> SecurityService::getLoginHistory() {
    QList<JsonRow> rows;
    const auto uid = api::canonicalUserId(client());
    if (!uid)
        co_return rows;
    try {
        const auto resp =
            co_await m_requests->from(historyTable)
                .select(u"created_at,device_id,device_name,location,ip_address,is_suspicious"_s)
                .eq(u"user_id"_s, *uid)
                .order(u"created_at"_s, newestFirst)
                .limit(20);
        for (const QJsonValue& v : resp.data.toArray())
            if (v.isObject())
                rows.append(JsonRow(v.toObject()));
    } catch (const std::exception& e) {
        qCDebug(lcSecurity) << "Error fetching login history: " << e.what();
    }
    co_return rows;
}

QCoro::Task<SecurityService::Settings> SecurityService::getSecuritySettings() {
    Settings settings;
    const auto uid = api::canonicalUserId(client());
    if (!uid)
        co_return settings;
    try {
        const auto resp = co_await m_requests->from(settingsTable)
                              .select(u"login_alerts_enabled,suspicious_alerts_enabled"_s)
                              .eq(u"user_id"_s, *uid)
                              .maybeSingle();
        const QJsonObject row = resp.data.toObject();
        const QJsonValue login = row.value(u"login_alerts_enabled"_s);
        const QJsonValue suspicious = row.value(u"suspicious_alerts_enabled"_s);
        // Only a stored false turns an alert off. A user with no settings row gives an empty
        // object, its missing fields are not booleans, and both alerts read as on. If the request
        // throws, the defaults of Settings stay.
        settings.loginAlerts = login.isBool() ? login.toBool() : true;
        settings.suspiciousAlerts = suspicious.isBool() ? suspicious.toBool() : true;
    } catch (const std::exception& e) {
        qCDebug(lcSecurity) << "security settings unread:" << e.what();
    }
    co_return settings;
}

// Meant for a direct user action, so a missing user and a failed request both reach the caller.
// The parameter hides the method deviceId(): the id sent is the one passed in, not this device's
// own.
QCoro::Task<> SecurityService::revokeDevice(QString deviceId) {
    if (!api::canonicalUserId(client()))
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    const supabase::RpcArguments args{{u"p_device_id"_s, deviceId}};
    const QString function = u"revoke_device"_s;
    co_await m_requests->rpc(function, args);
}

QCoro::Task<> SecurityService::toggleLoginAlerts(bool value) {
    co_await writeSwitch(u"login_alerts_enabled"_s, value);
}

QCoro::Task<> SecurityService::toggleSuspiciousAlerts(bool value) {
    co_await writeSwitch(u"suspicious_alerts_enabled"_s, value);
}

// Takes the column by value, so the name lives in the coroutine frame. Turning login alerts off
// sends the user id and login_alerts_enabled = false; the upsert creates the row if the user has
// none yet. Errors pass through both toggles to their caller.
QCoro::Task<> SecurityService::writeSwitch(QString column, bool value) {
    const auto uid = api::canonicalUserId(client());
    if (!uid)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    // The key names the row: the user's other columns stay as they are.
    const QJsonObject row{{u"user_id"_s, *uid}, {column, value}};
    const supabase::UpsertOptions byUser{.onConflict = u"user_id"_s};
    co_await m_requests->from(settingsTable).upsert(row, byUser);
}

} // namespace halvio
