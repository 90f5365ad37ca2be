// User settings: defaults, the backend row, another user's public subset and the device copy.
#include "app/core/accounts_logging.h"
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

// Settings that the profile row carries too.
const QStringList mirroredKeys{u"profile_locked"_s, u"show_birth_date"_s};

QString storedLocalCopies() {
    return PreferenceStore::instance().getString(UserSettings::localKey).value_or(QString());
}

} // namespace

QJsonObject SupabaseService::_getDefaultSettings() {
    return UserSettings::defaults();
}

QCoro::Task<QJsonObject> SupabaseService::fetchSettings() {
    const auto uid = getCurrentUserId();
    const QString key = uid.value_or(QString());
    try {
        if (!uid)
            throw supabase::BackendError(supabase::BackendError::Kind::Client, 0, u"signed out"_s);
        const auto resp = co_await client()
                              .from(u"user_settings"_s)
                              .select()
                              .eq(u"user_id"_s, *uid)
                              .maybeSingle();
        if (!resp.data.isObject())
            co_return _getDefaultSettings();
        co_return UserSettings::overlay(_getDefaultSettings(), resp.data.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "settings from the device copy:" << e.what();
    }
    // The backend could not be asked: this user's own last values on this device.
    co_return UserSettings::overlay(_getDefaultSettings(),
                                    UserSettings::localCopyFor(storedLocalCopies(), key));
}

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

QCoro::Task<> SupabaseService::updateSettings(QJsonObject changes) {
    const auto uid = getCurrentUserId();
    const QString key = uid.value_or(QString());
    if (uid) {
        try {
            QJsonObject row = changes;
            row.insert(u"user_id"_s, *uid);
            co_await client().from(u"user_settings"_s).upsert(row);
            for (const QString& mirrored : mirroredKeys) {
                if (!changes.contains(mirrored))
                    continue;
                try {
                    const QJsonObject values{{mirrored, changes.value(mirrored).toBool(false)}};
                    co_await client().from(u"profiles"_s).update(values).eq(u"id"_s, *uid);
                } catch (const std::exception& e) {
                    qCDebug(lcAccounts)
                        << "profile mirror of" << mirrored << "not written:" << e.what();
                }
            }
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "settings not written to the backend:" << e.what();
        }
    }
    const QString merged = UserSettings::mergeLocalCopy(storedLocalCopies(), key, changes);
    if (!PreferenceStore::instance().setString(UserSettings::localKey, merged))
        qCDebug(lcAccounts) << "device copy of the settings not written";
}

} // namespace halvio
