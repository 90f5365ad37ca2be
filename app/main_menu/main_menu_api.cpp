// Main menu: the profile card's row, linked apps, the official account and the session record.
#include "app/main_menu/main_menu_api.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/supabase_service.h"
#include "app/main_menu/main_menu_logging.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString profilesTable = u"profiles"_s;
const QString linkedAppsTable = u"linked_apps"_s;
const QString appSettingsTable = u"app_settings"_s;
const QString postsTable = u"posts"_s;
const QString commentsTable = u"comments"_s;
const QString followersTable = u"followers"_s;
// Holds the key of the last sign-in that was recorded; recordCurrentSessionOnce compares with it,
// also after a restart.
const QString recordedSessionKey = u"recorded_login_session"_s;

// The server's id of the session: a claim of the access token that stays the same across
// token refreshes and changes with every sign-in. The token is only read, never logged.
QString sessionIdOf(const QString& accessToken) {
    // A JWT is header.payload.signature, so a token without exactly three parts has no claims to
    // read here.
    const QStringList parts = accessToken.split(u'.');
    if (parts.size() != 3)
        return {};
    // The payload is written in the URL alphabet of Base64 and without padding, hence both
    // options.
    const auto payload = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!payload)
        return {};
    // Broken JSON, a missing claim and one that is no string all end as an empty string, which
    // makes _currentSignInKey use its fallback.
    return QJsonDocument::fromJson(*payload).object().value(u"session_id"_s).toString();
}

} // namespace

MainMenuApi::MainMenuApi(supabase::SupabaseClient& client)
    : MainMenuApi(client, Options{}) {}

// m_requests is built from m_client by its initializer in the class, so m_client must stay
// declared before it.
MainMenuApi::MainMenuApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

std::optional<QString> MainMenuApi::currentUserId() const {
    return api::currentUserId(m_client);
}

PreferenceStore& MainMenuApi::preferences() const {
    return m_options.preferences ? *m_options.preferences : PreferenceStore::instance();
}

// The throw lies inside a coroutine, so the caller meets it at co_await and not at the call
// itself. A signed-in user without a row is no error and gives an empty optional.
QCoro::Task<std::optional<MenuProfile>> MainMenuApi::fetchMenuProfile() {
    const auto userId = api::currentUserId(m_client);
    if (!userId)
        throw std::runtime_error("no signed-in user");
    co_return co_await api::maybeOne<MenuProfile>(m_requests->from(profilesTable)
                                                      .select(u"name, avatar_url, bio, username"_s)
                                                      .eq(u"id"_s, *userId));
}

// The pointer is handed on to a call that waits for the answer, so the caller's counter must live
// until the task ends.
QCoro::Task<QList<LinkedApp>> MainMenuApi::fetchLinkedApps(int* skipped) {
    co_return co_await api::listOf<LinkedApp>(
        m_requests->from(linkedAppsTable)
            .select(u"id, app_name, package_name, deep_link, store_link, icon_url"_s),
        skipped);
}

QCoro::Task<std::optional<QString>> MainMenuApi::fetchOfficialUserId() {
    const auto resp = co_await m_requests->from(appSettingsTable)
                          .select(u"value"_s)
                          .eq(u"key"_s, u"official_user_id"_s)
                          .maybeSingle();
    // No row, a value that is no string and a blank one all become an empty string here, and so
    // count as unset.
    const QString value = resp.data.toObject().value(u"value"_s).toString().trimmed();
    if (value.isEmpty())
        co_return std::nullopt;
    co_return value;
}

// The user is read anew on each call, so the answer follows the session. It is false when either
// side is missing, even when both are.
bool MainMenuApi::isOfficialAccount(const std::optional<QString>& officialUserId) const {
    const auto userId = api::currentUserId(m_client);
    return userId && officialUserId && !officialUserId->isEmpty() && *userId == *officialUserId;
}

void MainMenuApi::setSessionRecordStep(std::function<QCoro::Task<>()> step) {
    m_sessionRecordStep = std::move(step);
}

// Joins the user id with a mark of the sign-in, such as u1:s9 with a session id, or u1@ and the
// sign-in time without one. The two separators keep both kinds apart. An empty result means that
// this sign-in cannot be identified, and then nothing is recorded.
QString MainMenuApi::_currentSignInKey() const {
    const auto session = m_client.auth().currentSession();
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

QCoro::Task<bool> MainMenuApi::recordCurrentSessionOnce() {
    const QString key = _currentSignInKey();
    if (key.isEmpty() || !m_sessionRecordStep)
        co_return false;
    auto& prefs = preferences();
    // The stored key covers a sign-in recorded earlier; the in-flight key covers a second call
    // that comes while the first still waits.
    if (prefs.getString(recordedSessionKey) == key || m_sessionRecordInFlight == key)
        co_return false;
    // Set before the first co_await. Set any later, a second call in between would record the same
    // sign-in again.
    m_sessionRecordInFlight = key;
    // The API may go with its root while the record runs: nothing of it is read after that.
    const supabase::RequestScope requests = m_requests.scope();
    try {
        co_await m_sessionRecordStep();
    } catch (const std::exception& e) {
        if (requests.ended())
            co_return false;
        // Not marked: the next opening of the menu tries again.
        m_sessionRecordInFlight.clear();
        qCDebug(lcMainMenu) << "session not recorded:" << e.what();
        co_return false;
    }
    // Checked before the members are touched again, since the object may have gone during the
    // wait.
    if (requests.ended())
        co_return false;
    m_sessionRecordInFlight.clear();
    // Stores the key taken at the start, so a session that changed during the wait is not marked
    // as recorded.
    prefs.setString(recordedSessionKey, key);
    co_return true;
}

QCoro::Task<int> MainMenuApi::getCommunityUpdatesCount() {
    const auto uid = api::canonicalUserId(m_client);
    if (!uid) {
        qCDebug(lcMainMenu).noquote() << u"خطأ في حساب تحديثات المجتمع: no signed-in user"_s;
        co_return 0;
    }
    try {
        // One start time serves all three counts, so they cover the same span.
        const QString since = api::countsSince(QDateTime::currentDateTime());
        // All three are sent before the first answer is awaited.
        auto posts = m_requests->from(postsTable)
                         .select(u"id"_s, api::exactCount())
                         .neq(u"user_id"_s, *uid)
                         .gte(u"created_at"_s, since)
                         .execute();
        auto comments = m_requests->from(commentsTable)
                            .select(u"id"_s, api::exactCount())
                            .neq(u"user_id"_s, *uid)
                            .gte(u"created_at"_s, since)
                            .execute();
        auto followers = m_requests->from(followersTable)
                             .select(u"id"_s, api::exactCount())
                             .eq(u"following_id"_s, *uid)
                             .gte(u"created_at"_s, since)
                             .execute();
        // One failed answer discards the others: with 3 posts and 4 comments counted and the
        // followers failing, the result is 0 and not 7.
        const int total = api::countOf(co_await std::move(posts)) +
                          api::countOf(co_await std::move(comments)) +
                          api::countOf(co_await std::move(followers));
        co_return total;
    } catch (const std::exception& e) {
        qCDebug(lcMainMenu).noquote()
            << u"خطأ في حساب تحديثات المجتمع: "_s + ErrorUtils::errorText(e);
    }
    co_return 0;
}

// Needs two requests in order: first the ids this user follows, then a count of recent posts
// written by one of those ids.
QCoro::Task<int> MainMenuApi::getMySpaceUpdatesCount() {
    const auto uid = api::canonicalUserId(m_client);
    if (!uid) {
        qCDebug(lcMainMenu).noquote() << u"خطأ في حساب تحديثات مساحتي: no signed-in user"_s;
        co_return 0;
    }
    try {
        const auto followed = co_await m_requests->from(followersTable)
                                  .select(u"following_id"_s)
                                  .eq(u"follower_id"_s, *uid);
        QJsonArray ids;
        for (const QJsonValue& row : followed.data.toArray()) {
            const QString id = row.toObject().value(u"following_id"_s).toString();
            // Blank and repeated ids are dropped, as the list becomes the filter of the next
            // request.
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
        // Following nobody means no posts to count, so the second request is spared.
        if (ids.isEmpty())
            co_return 0;
        // Awaited inside the try, so a failing count also ends in the catch and gives 0.
        co_return co_await api::countRows(
            m_requests->from(postsTable)
                .select(u"id"_s, api::exactCount())
                .in(u"user_id"_s, ids)
                .gte(u"created_at"_s, api::countsSince(QDateTime::currentDateTime())));
    } catch (const std::exception& e) {
        qCDebug(lcMainMenu).noquote()
            << u"خطأ في حساب تحديثات مساحتي: "_s + ErrorUtils::errorText(e);
    }
    co_return 0;
}

} // namespace halvio
