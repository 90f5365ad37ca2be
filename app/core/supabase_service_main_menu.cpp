// Main menu: the profile card's row, linked apps, the official account and the session record.
#include "app/core/supabase_service.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcMainMenu, "halvio.main_menu")

namespace {

const QString recordedSessionKey = u"recorded_login_session"_s;

// The server's id of the session: a claim of the access token that stays the same across
// token refreshes and changes with every sign-in. The token is only read, never logged.
QString sessionIdOf(const QString& accessToken) {
    const QStringList parts = accessToken.split(u'.');
    if (parts.size() != 3)
        return {};
    const auto payload = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!payload)
        return {};
    return QJsonDocument::fromJson(*payload).object().value(u"session_id"_s).toString();
}

} // namespace

QCoro::Task<std::optional<QJsonObject>> SupabaseService::fetchMenuProfile() {
    const auto userId = getCurrentUserId();
    if (!userId)
        throw std::runtime_error("no signed-in user");
    const auto resp = co_await client()
                          .from(u"profiles"_s)
                          .select(u"name, avatar_url, bio, username"_s)
                          .eq(u"id"_s, *userId)
                          .maybeSingle();
    if (!resp.data.isObject())
        co_return std::nullopt;
    co_return resp.data.toObject();
}

QCoro::Task<QJsonValue> SupabaseService::fetchLinkedAppRows() {
    const auto resp = co_await client()
                          .from(u"linked_apps"_s)
                          .select(u"id, app_name, package_name, deep_link, store_link, icon_url"_s);
    co_return resp.data;
}

QCoro::Task<std::optional<QString>> SupabaseService::fetchOfficialUserId() {
    const auto resp = co_await client()
                          .from(u"app_settings"_s)
                          .select(u"value"_s)
                          .eq(u"key"_s, u"official_user_id"_s)
                          .maybeSingle();
    const QString value = resp.data.toObject().value(u"value"_s).toString().trimmed();
    if (value.isEmpty())
        co_return std::nullopt;
    co_return value;
}

bool SupabaseService::isOfficialAccount(const std::optional<QString>& officialUserId) const {
    const auto userId = getCurrentUserId();
    return userId && officialUserId && !officialUserId->isEmpty() && *userId == *officialUserId;
}

QString SupabaseService::_currentSignInKey() const {
    const auto session = client().auth().currentSession();
    if (!session)
        return {};
    const QString id = sessionIdOf(session->accessToken);
    if (!id.isEmpty())
        return session->user.id + u':' + id;
    // Without the claim the user's last sign-in time marks the sign-in.
    if (session->user.lastSignInAt.isEmpty())
        return {};
    return session->user.id + u'@' + session->user.lastSignInAt;
}

QCoro::Task<bool> SupabaseService::recordCurrentSessionOnce() {
    const QString key = _currentSignInKey();
    if (key.isEmpty() || !sessionRecordStep)
        co_return false;
    auto& prefs = PreferenceStore::instance();
    if (prefs.getString(recordedSessionKey) == key || _sessionRecordInFlight == key)
        co_return false;
    _sessionRecordInFlight = key;
    try {
        co_await sessionRecordStep();
    } catch (const std::exception& e) {
        // Not marked: the next opening of the menu tries again.
        _sessionRecordInFlight.clear();
        qCDebug(lcMainMenu) << "session not recorded:" << e.what();
        co_return false;
    }
    _sessionRecordInFlight.clear();
    prefs.setString(recordedSessionKey, key);
    co_return true;
}

} // namespace halvio
