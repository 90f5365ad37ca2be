/*
 * Sets up one signed-in test user and the APIs a test drives in that user's name. The constructor
 * signs in, then builds the posts helper and notifications API, and after them the invites,
 * communities and reads APIs, whose options point into what came before. The blocked set and
 * refresh notifiers are handed over by address, so the object must not move while those APIs live.
 * The remaining functions write a setting as admin or poll the backend for a notification.
 */
#include "tests/app/communities/community_member.h"

#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_support.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio::test {

namespace {

QCoro::Task<std::optional<QString>> findByEmail(supabase::SupabaseClient* client, QString text) {
    const supabase::RpcArguments args{{u"p_email"_s, text}};
    const supabase::PostgrestFilterBuilder call = client->rpc(u"find_profile_by_email"_s, args);
    const auto answer = co_await call.execute();
    const QJsonArray rows = answer.data.toArray();
    // Only a single match counts: no rows and several rows both give nullopt.
    if (rows.size() != 1)
        co_return std::nullopt;
    co_return rows.first().toObject().value(u"id"_s).toString();
}

QCoro::Task<QJsonArray> notificationsOf(supabase::SupabaseClient* client, QString type) {
    const supabase::PostgrestFilterBuilder query =
        client->from(u"notifications"_s).select(u"*"_s).eq(u"type"_s, type).order(u"created_at"_s);
    const auto answer = co_await query.execute();
    co_return answer.data.toArray();
}

} // namespace

CommunityMember::CommunityMember(const BackendHarness& harness, const QString& tag) {
    user = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
    // After a failed sign-in the other pointers stay null, so tests check ok() before using them.
    if (!user->ok())
        return;
    supabase::SupabaseClient* client = &user->client();
    posts = std::make_unique<halvio::test::TestPosts>(*client);
    notifications = std::make_unique<NotificationsApi>(*client);
    NotificationsApi* n = notifications.get();
    // Holds a raw pointer to the notifications API, which the member owns and destroys after its
    // users.
    const community_rows::JoinNotice notice = [n](QString id, QString name, QString owner,
                                                  QString sender) {
        return n->notifyCommunityJoin(id, name, owner, sender);
    };
    CommunityInvitesApi::Options i;
    i.client = client;
    i.findUserId = [client](QString text) { return findByEmail(client, text); };
    i.notifyCommunityJoin = notice;
    invites = std::make_unique<CommunityInvitesApi>(std::move(i));
    CommunitiesApi::Options o;
    o.client = client;
    o.notifyCommunityJoin = notice;
    o.blockedCommunities = &blocked;
    o.communitiesRefresh = &communitiesRefresh;
    o.postsRefresh = &postsRefresh;
    api = std::make_unique<CommunitiesApi>(std::move(o));
    CommunityReadsApi::Options r;
    r.client = client;
    r.posts = &posts->reads;
    CommunitiesApi* communities = api.get();
    // Reads ask the communities API for the blocked ids, so api has to exist before reads.
    r.blockedCommunityIds = [communities] { return communities->blockedCommunityIds(); };
    r.blockedCommunities = &blocked;
    reads = std::make_unique<CommunityReadsApi>(std::move(r));
}

void CommunityMember::showEmail(const BackendHarness& harness) {
    harness.adminRest("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s,
                      QJsonObject{{u"user_id"_s, id()}, {u"show_email"_s, true}});
}

QJsonObject CommunityMember::waitForNotification(const QString& type) {
    QJsonObject found;
    waitFor([&] {
        const auto rows = await(notificationsOf(&user->client(), type));
        // A failed or empty answer leaves found empty, which makes waitFor try again.
        if (rows.ok() && !rows.value->isEmpty())
            found = rows.value->last().toObject();
        return !found.isEmpty();
    });
    return found;
}

} // namespace halvio::test
