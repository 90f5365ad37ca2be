// User settings: defaults, the backend row, another user's public subset and the device copy.
#include "app/core/accounts_logging.h"
#include "app/core/settings_sync.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A device without a stored copy gives an empty text. The one text serves several users, and the
// callers pick out their part by user id.
QString storedLocalCopies() {
    return PreferenceStore::instance().getString(UserSettings::localKey).value_or(QString());
}

} // namespace

QJsonObject SupabaseService::_getDefaultSettings() {
    return UserSettings::defaults();
}

// Builds the result in layers, later ones winning: defaults, then the backend row, then changes
// still waiting to be sent. If the row says profile_locked is false and a waiting change says
// true, the result is true.
QCoro::Task<QJsonObject> SupabaseService::fetchSettings() {
    const auto uid = getCurrentUserId();
    const QString key = uid.value_or(QString());
    try {
        // Thrown only to reach the handler below, so a signed-out user gets the device copy kept
        // under the empty key.
        if (!uid)
            throw supabase::BackendError(supabase::BackendError::Kind::Client, 0, u"signed out"_s);
        // Changes made offline go first, and what still waits wins over the older row.
        co_await SettingsSync::replayPending(client(), *uid);
        const auto resp = co_await client()
                              .from(u"user_settings"_s)
                              .select()
                              .eq(u"user_id"_s, *uid)
                              .maybeSingle();
        // A user without a settings row gets the plain defaults, with waiting changes still laid
        // over them.
        QJsonObject settings = _getDefaultSettings();
        if (resp.data.isObject())
            settings = UserSettings::overlay(settings, resp.data.toObject());
        co_return UserSettings::overlay(settings, SettingsSync::pending(*uid));
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "settings from the device copy:" << e.what();
    }
    // The backend could not be asked: this user's own last values on this device.
    co_return UserSettings::overlay(_getDefaultSettings(),
                                    UserSettings::localCopyFor(storedLocalCopies(), key));
}

// One's own id goes through fetchSettings and so includes changes not yet sent. For another user a
// backend function answers, and its first row is laid over the defaults. Errors and empty answers
// give the defaults alone, so fetchProfile can read the lock flag from the result either way.
QCoro::Task<QJsonObject> SupabaseService::fetchSettingsForUser(const QString& userId) {
    const auto uid = getCurrentUserId();
    if (uid && *uid == userId)
        co_return co_await fetchSettings();
    try {
        const supabase::RpcArguments args{{u"user_uuid"_s, QJsonValue(userId)}};
        const auto resp = co_await client().rpc(u"get_user_settings"_s, args);
        const QJsonArray rows = resp.data.toArray();
        if (!rows.isEmpty() && rows.first().isObject())
            co_return UserSettings::overlay(_getDefaultSettings(), rows.first().toObject());
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "settings of another user not read:" << e.what();
    }
    co_return _getDefaultSettings();
}

// Sends the change to the backend when signed in and then merges it into the device copy. A write
// that fails is logged and not reported to the caller.
QCoro::Task<> SupabaseService::updateSettings(QJsonObject changes) {
    const auto uid = getCurrentUserId();
    const QString key = uid.value_or(QString());
    if (uid) {
        // What waits from earlier goes first, so this newer change is written over it.
        co_await SettingsSync::replayPending(client(), *uid);
        try {
            co_await SettingsSync::write(client(), *uid, changes);
            // Waiting entries now covered by this write must go, because fetchSettings lays what
            // waits over the row and would bring the older value back.
            SettingsSync::forgetWritten(*uid, changes);
        } catch (const std::exception& e) {
            // A change refused for good would be refused again at each replay, so it is not
            // queued. After any other error, such as a lost connection, it waits for the next
            // fetch or update.
            if (SettingsSync::refusedForGood(e)) {
                qCDebug(lcAccounts) << "settings refused by the backend:" << e.what();
            } else {
                qCDebug(lcAccounts) << "settings kept for replay:" << e.what();
                if (!SettingsSync::queue(*uid, changes))
                    qCDebug(lcAccounts) << "settings change not kept for replay";
            }
        }
    }
    // Reached whether the change was written, queued or refused, and also when signed out. Then
    // the key is empty, the same one under which fetchSettings looks.
    const QString merged = UserSettings::mergeLocalCopy(storedLocalCopies(), key, changes);
    if (!PreferenceStore::instance().setString(UserSettings::localKey, merged))
        qCDebug(lcAccounts) << "device copy of the settings not written";
}

} // namespace halvio
