/*
 * Reads what a profile shows and folds it into one ProfileViewState. loadViewState awaits its
 * reads one after another: the row, then the owner's settings, because the visibility and lock
 * flags combine both, and those flags decide which later reads run. Requests made here go through
 * m_requests, while settings, follow and block reads go through the services in Options, which
 * must be set before those methods are called. A failed row, contact or count read leaves its part
 * empty or zero and the load goes on.
 */
#include "app/profiles/card/profile_card_api.h"

#include "app/core/api_calls.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcProfileCard, "halvio.profiles.card")

namespace {

const QString kCardProfilesTable = u"profiles"_s;
const QString kCardPostsTable = u"posts"_s;
const QString kCardContactFunction = u"get_profile_contact"_s;

// Accepts a real JSON boolean only. A missing key, a null, the number 1 or the string "true" all
// give the fallback, so each caller's fallback decides what a malformed setting means.
bool cardFlag(const QJsonObject& map, const QString& key, bool fallback) {
    const QJsonValue v = map.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

} // namespace

ProfileCardApi::ProfileCardApi(supabase::SupabaseClient& client)
    : ProfileCardApi(client, Options{}) {}

ProfileCardApi::ProfileCardApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

FollowRequestService& ProfileCardApi::follows() const {
    return *m_options.follows;
}

QCoro::Task<std::optional<QJsonObject>> ProfileCardApi::fetchProfileRow(QString userId) {
    try {
        auto query = m_requests->from(kCardProfilesTable).select(u"*"_s).eq(u"id"_s, userId);
        // No matching row is not an error here: the data is then no object, and the method falls
        // through to nullopt just as it does after an exception.
        const auto response = co_await query.maybeSingle();
        if (response.data.isObject())
            co_return response.data.toObject();
    } catch (const std::exception& e) {
        qCDebug(lcProfileCard) << "profile row unreadable:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<ProfileContact> ProfileCardApi::fetchProfileContact(QString userId) {
    ProfileContact contact;
    try {
        const auto args = supabase::RpcArguments().add(u"p_user_id"_s, userId);
        const auto response = co_await m_requests->rpc(kCardContactFunction, args);
        const QJsonArray rows = response.data.toArray();
        // The function's answer may be a list of rows or a single object. An empty list ends in an
        // empty object, so both fields become empty strings.
        const QJsonObject row =
            !rows.isEmpty() ? rows.first().toObject() : response.data.toObject();
        contact.email = row.value(u"email"_s).toString();
        contact.phone = row.value(u"phone"_s).toString();
    } catch (const std::exception& e) {
        qCDebug(lcProfileCard) << "contact details unreadable:" << ErrorUtils::errorText(e);
    }
    co_return contact;
}

QCoro::Task<ProfileViewState> ProfileCardApi::loadViewState(QString userId, QString userName) {
    ProfileViewState state;
    state.userId = userId;
    state.userName = userName;
    const auto me = api::canonicalUserId(m_client);
    // Without a signed-in user this stays false, so the lock below applies to signed-out readers
    // too.
    state.isOwnProfile = me && *me == userId;

    state.profile = co_await fetchProfileRow(userId);
    const JsonRow stored = co_await m_options.settings->fetchSettingsForUser(userId);
    const QJsonObject settings = stored.map();
    state.showEmail = cardFlag(settings, u"show_email"_s, false);
    state.showPhoneNumber = cardFlag(settings, u"show_phone_number"_s, false);
    // The profile's own column wins whenever the key is present, even if it holds null, which
    // reads as false. The settings count only when the key is absent, and there a missing value
    // means shown. Email and phone default to hidden instead.
    state.showBirthDate = state.profile && state.profile->contains(u"show_birth_date"_s)
                              ? state.profile->value(u"show_birth_date"_s).toBool()
                              : cardFlag(settings, u"show_birth_date"_s, true);
    // Either source can lock the profile: false in the settings and true in the row still gives
    // locked. The owner is never locked out.
    state.profileLocked = !state.isOwnProfile &&
                          (cardFlag(settings, u"profile_locked"_s, false) ||
                           (state.profile && cardFlag(*state.profile, u"profile_locked"_s, false)));

    if (state.profile) {
        const ProfileContact contact = co_await fetchProfileContact(userId);
        // Only non-empty details are written, so a hidden or failed contact read does not
        // overwrite what the row already carries.
        if (!contact.email.isEmpty())
            state.profile->insert(u"email"_s, contact.email);
        if (!contact.phone.isEmpty())
            state.profile->insert(u"phone"_s, contact.phone);
    }
    // Both questions relate the viewer to another user, so they are skipped for the own profile
    // and without a session, leaving the state's defaults.
    if (!state.isOwnProfile && me) {
        SocialGraphApi& social = *m_options.socialGraph;
        state.followsYou = co_await social.isFollowedBy(userId);
        state.isBlockedByMe = co_await social.isBlockedByCurrentUser(userId);
    }
    // A locked profile is not counted and keeps the default postsCount. Otherwise a failed count
    // gives 0 instead of ending the load.
    if (!state.profileLocked) {
        auto counting = m_requests->from(kCardPostsTable)
                            .select(u"id"_s, api::exactCount())
                            .eq(u"user_id"_s, userId);
        auto counted = api::countRows(std::move(counting));
        state.postsCount =
            co_await api::softly(std::move(counted), 0, lcProfileCard, "posts count");
    }
    QJsonObject stats;
    // Taken from the row already loaded, so the follower total costs no further request.
    stats.insert(u"followers"_s,
                 double(ProfileCardText::countOf(state.field(u"followers_count"_s))));
    stats.insert(u"posts"_s, state.postsCount);
    stats.insert(u"views"_s, double(state.postsViews));
    state.stats = stats;
    co_return state;
}

QCoro::Task<QList<RecentFollower>> ProfileCardApi::getRecentFollowers(QString userId) {
    const QList<FollowPerson> people = co_await follows().fetchFollowersOfUser(userId);
    co_return RecentFollower::fromPeople(people, QDateTime::currentDateTime());
}

} // namespace halvio
