// User settings: defaults, the backend row, another user's public subset and the device copy.
#include "app/core/user_settings_api.h"

#include "app/core/api_calls.h"
#include "app/core/settings_sync.h"
#include "app/core/user_settings.h"
#include "platform/async/cancelled_error.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcUserSettings, "halvio.user_settings")

namespace {

const QString userSettingsTable = u"user_settings"_s;

QString storedLocalCopies() {
    return PreferenceStore::instance().getString(UserSettings::localKey).value_or(QString());
}

} // namespace

UserSettingsApi::UserSettingsApi(supabase::SupabaseClient& client)
    : UserSettingsApi(client, Options{}) {}

UserSettingsApi::UserSettingsApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

std::unique_ptr<UserSettingsApi> UserSettingsApi::ownedBy(QObject* owner) const {
    Options options = m_options;
    options.requestOwner = owner;
    return std::make_unique<UserSettingsApi>(m_client, options);
}

QJsonObject UserSettingsApi::defaultSettings() {
    return UserSettings::defaults();
}

QCoro::Task<JsonRow> UserSettingsApi::fetchSettings() {
    const auto uid = api::currentUserId(m_client);
    const QString key = uid.value_or(QString());
    try {
        if (!uid) // signed out: the device copy of no user
            co_return JsonRow(UserSettings::overlay(
                defaultSettings(), UserSettings::localCopyFor(storedLocalCopies(), key)));
        // Changes made offline go first, and what still waits wins over the older row. The
        // replay is not this API's request: the API may have gone with its root by its end.
        const supabase::RequestScope requests = m_requests.scope();
        co_await SettingsSync::replayPending(requests.client(), *uid);
        if (requests.ended())
            throw CancelledError();
        const auto resp =
            co_await requests.from(userSettingsTable).select().eq(u"user_id"_s, *uid).maybeSingle();
        QJsonObject settings = defaultSettings();
        if (resp.data.isObject())
            settings = UserSettings::overlay(settings, resp.data.toObject());
        co_return JsonRow(UserSettings::overlay(settings, SettingsSync::pending(*uid)));
    } catch (const std::exception& e) {
        qCDebug(lcUserSettings) << "settings from the device copy:" << e.what();
    }
    // The backend could not be asked: this user's own last values on this device.
    co_return JsonRow(UserSettings::overlay(defaultSettings(),
                                            UserSettings::localCopyFor(storedLocalCopies(), key)));
}

QCoro::Task<JsonRow> UserSettingsApi::fetchSettingsForUser(QString userId) {
    const auto uid = api::currentUserId(m_client);
    if (uid && *uid == userId)
        co_return co_await fetchSettings();
    try {
        const supabase::RpcArguments args{{u"user_uuid"_s, QJsonValue(userId)}};
        const auto resp = co_await m_requests->rpc(u"get_user_settings"_s, args);
        const QJsonArray rows = resp.data.toArray();
        if (!rows.isEmpty() && rows.first().isObject())
            co_return JsonRow(UserSettings::overlay(defaultSettings(), rows.first().toObject()));
    } catch (const std::exception& e) {
        qCDebug(lcUserSettings) << "settings of another user not read:" << e.what();
    }
    co_return JsonRow(defaultSettings());
}

QCoro::Task<bool> UserSettingsApi::isNotifyEnabledForCreator(QString creatorId) {
    const QString me = api::currentUserId(m_client).value_or(QString());
    const QJsonValue local =
        UserSettings::localCopyFor(storedLocalCopies(), me).value(u"notify_creators"_s);
    if (local.isArray() && local.toArray().contains(QJsonValue(creatorId)))
        co_return true;
    try {
        const JsonRow settings = co_await fetchSettings();
        const QJsonValue listed = settings.map().value(u"notify_creators"_s);
        if (listed.isUndefined() || listed.isNull())
            co_return false;
        if (!listed.isArray()) {
            qCDebug(lcUserSettings) << "notify_creators is not a list";
            co_return false;
        }
        co_return listed.toArray().contains(QJsonValue(creatorId));
    } catch (const std::exception& e) {
        qCDebug(lcUserSettings) << "isNotifyEnabledForCreator failed:" << e.what();
    }
    co_return false;
}

QCoro::Task<UserSettingsApi::WriteOutcome> UserSettingsApi::updateSettings(QJsonObject changes) {
    const auto uid = api::currentUserId(m_client);
    const QString key = uid.value_or(QString());
    WriteOutcome outcome = WriteOutcome::Refused;
    // Nothing of the API is read after a wait: it may go with its root meanwhile.
    supabase::SupabaseClient& client = m_client;
    if (uid) {
        // What waits from earlier goes first, so this newer change is written over it.
        co_await SettingsSync::replayPending(client, *uid);
        try {
            co_await SettingsSync::write(client, *uid, changes);
            SettingsSync::forgetWritten(*uid, changes);
            outcome = WriteOutcome::Written;
        } catch (const std::exception& e) {
            if (SettingsSync::refusedForGood(e)) {
                qCDebug(lcUserSettings) << "settings refused by the backend:" << e.what();
            } else {
                qCDebug(lcUserSettings) << "settings kept for replay:" << e.what();
                if (SettingsSync::queue(*uid, changes))
                    outcome = WriteOutcome::Queued;
                else
                    qCDebug(lcUserSettings) << "settings change not kept for replay";
            }
        }
    }
    const QString merged = UserSettings::mergeLocalCopy(storedLocalCopies(), key, changes);
    if (!PreferenceStore::instance().setString(UserSettings::localKey, merged))
        qCDebug(lcUserSettings) << "device copy of the settings not written";
    co_return outcome;
}

} // namespace halvio
