// Follow commands, status, permissions, counters, follow lists and the live request lists.
#include "app/social_graph/follow_request_service.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/supabase_service.h"
#include "app/social_graph/social_graph_events.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcSocialGraph, "halvio.social_graph")

namespace {

const QString followsTable = u"follows"_s;
const QString followersTable = u"followers"_s;
const QString profilesTable = u"profiles"_s;
// Has to cover the fields `FollowPerson::fromProfile` reads, plus the id that keys the result. A
// column left out here reaches the person as a missing value.
const QString batchColumns = u"id,name,username,avatar_url,is_verified,is_gold_verified"_s;

// The profiles of `ids` by id, one read; ids that are empty or repeated are asked once.
QCoro::Task<QHash<QString, QJsonObject>> followProfileBatch(supabase::RequestScope requests,
                                                            QStringList ids) {
    QJsonArray wanted;
    for (const QString& id : ids)
        if (!id.isEmpty() && !wanted.contains(id))
            wanted.append(id);
    // With nothing to ask for, no request is made. An id without a profile row is simply absent
    // from the result, so callers look it up with `value(id)` and get an empty object, which leads
    // to the fallback name.
    QHash<QString, QJsonObject> out;
    if (wanted.isEmpty())
        co_return out;
    const auto rows =
        co_await requests.from(profilesTable).select(batchColumns).in(u"id"_s, wanted);
    for (const auto& row : membersOf(rows.data))
        if (row)
            out.insert(row->text(u"id"), row->map());
    co_return out;
}

// Newest first; a missing or unreadable time counts as now.
void sortNewestFirst(QList<FollowPerson>& people) {
    // Read once for the whole sort. A fresh clock reading in each comparison would let the same
    // unreadable time compare differently from one moment to the next, and the sort needs a
    // consistent order.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto timeOf = [&now](const FollowPerson& p) {
        const QDateTime t = QDateTime::fromString(p.createdAt, Qt::ISODateWithMs);
        return t.isValid() ? t.toUTC() : now;
    };
    // Stable, so people with equal times, including those with unreadable ones, keep the order
    // they came in.
    std::stable_sort(
        people.begin(), people.end(),
        [&](const FollowPerson& a, const FollowPerson& b) { return timeOf(a) > timeOf(b); });
}

// Each table state is turned into a list in arrival order; a list built for an older state
// than the newest one seen is dropped.
struct RequestTurns {
    // Number of the newest table state, shared by all the list builds of one listener.
    quint64 latest = 0;
};

// Keeps the pending rows, reads their profiles, and delivers the finished list unless the listener
// has gone or a newer state has arrived. It is a free function holding its own copies and a client
// pointer, so a build under way does not depend on the service object.
QCoro::Task<> buildRequestList(supabase::SupabaseClient* client, QString theirs,
                               std::shared_ptr<RequestTurns> turns, QPointer<QObject> guard,
                               std::function<void(const QList<FollowPerson>&)> onList,
                               QJsonArray rows, quint64 turn) {
    QList<JsonRow> pending;
    QStringList ids;
    // The stream is filtered only by the signed-in user's side, so rows of other statuses arrive
    // as well and are dropped here.
    for (const auto& row : membersOf(rows))
        if (row && row->text(u"status") == u"pending"_s) {
            pending.append(*row);
            ids.append(row->text(theirs));
        }
    QHash<QString, QJsonObject> profiles;
    // A failed profile read does not lose the requests: the list is still delivered, with fallback
    // names and no pictures. The one-off lists behave differently and come back empty.
    try {
        // The listener's reads end with its context.
        const supabase::RequestScope requests(*client, guard.data());
        profiles = co_await followProfileBatch(requests, ids);
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "request profiles unreadable:" << ErrorUtils::errorText(e);
    }
    // Checked after the wait, because both can change during it. If state 1 is still reading
    // profiles when state 2 arrives, `latest` becomes 2, and the build with turn 1 stops here
    // instead of replacing the newer list with an older one.
    if (!guard || turn != turns->latest)
        co_return;
    QList<FollowPerson> people;
    for (const JsonRow& row : pending)
        people.append(FollowPerson::fromProfile(row.text(theirs), row.text(u"created_at"),
                                                profiles.value(row.text(theirs))));
    sortNewestFirst(people);
    onList(people);
}

} // namespace

FollowRequestService::FollowRequestService(supabase::SupabaseClient& client,
                                           SocialGraphEvents& events, Options options)
    : m_client(client)
    , m_events(events)
    , m_options(std::move(options)) {}

const QString& FollowRequestService::noConnectionText() {
    static const QString text = u"لا يوجد اتصال بالانترنت"_s;
    return text;
}
const QString& FollowRequestService::sendFailedText() {
    static const QString text = u"فشل في إرسال طلب المتابعة"_s;
    return text;
}
const QString& FollowRequestService::cancelFailedText() {
    static const QString text = u"فشل في إلغاء المتابعة"_s;
    return text;
}
const QString& FollowRequestService::respondFailedText() {
    static const QString text = u"فشل في الرد على طلب المتابعة"_s;
    return text;
}

bool FollowRequestService::isNetworkFailure(const std::exception& error) {
    // The client throws every failure without an answer (a host lookup too) as one of these.
    const auto* backend = dynamic_cast<const supabase::BackendError*>(&error);
    // The cast gives null for any other exception type, which therefore does not count as a
    // network failure.
    return backend && (backend->kind == supabase::BackendError::Kind::Network ||
                       backend->kind == supabase::BackendError::Kind::Timeout);
}

// Shared path of the three follow commands. A reply `FollowAnswer::fromMap` can read is returned
// as it is, even when it reports a refusal. A network failure gives the no-connection text, while
// any other error, or a reply in another shape, gives `failureText`.
QCoro::Task<FollowAnswer> FollowRequestService::command(QString function, QString idParameter,
                                                        QString id, QString failureText,
                                                        QString extraName, QString extraValue) {
    try {
        supabase::RpcArguments args;
        args.add(idParameter, id);
        // An empty name means the procedure has no second parameter, so none is sent; only
        // `respondToFollowRequest` passes one.
        if (!extraName.isEmpty())
            args.add(extraName, extraValue);
        const auto response = co_await m_requests->rpc(function, args);
        if (auto answer = FollowAnswer::fromMap(response.data))
            co_return *answer;
        qCDebug(lcSocialGraph) << function << "answered in another shape";
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << function << "failed:" << ErrorUtils::errorText(e);
        if (isNetworkFailure(e))
            co_return FollowAnswer::failure(noConnectionText());
    }
    co_return FollowAnswer::failure(failureText);
}

void FollowRequestService::announce(const FollowAnswer& answer, const QString& followerId,
                                    const QString& followedId) {
    // A refused or failed command changed nothing, so no screen is told to read again.
    if (answer.success)
        m_events.announceRelation(followerId, followedId);
}

QCoro::Task<FollowAnswer> FollowRequestService::sendFollowRequest(QString targetUserId) {
    // Read before the command is sent, so the announcement names the user who sent it even if the
    // session changes during the wait.
    const QString me = api::currentUserId(m_client).value_or(QString());
    QCoro::Task<FollowAnswer> sending =
        command(u"send_follow_request"_s, u"p_following_id"_s, targetUserId, sendFailedText());
    const FollowAnswer answer = co_await std::move(sending);
    announce(answer, me, targetUserId);
    co_return answer;
}

QCoro::Task<FollowAnswer> FollowRequestService::cancelFollow(QString targetUserId) {
    const QString me = api::currentUserId(m_client).value_or(QString());
    QCoro::Task<FollowAnswer> cancelling =
        command(u"cancel_follow"_s, u"p_following_id"_s, targetUserId, cancelFailedText());
    const FollowAnswer answer = co_await std::move(cancelling);
    announce(answer, me, targetUserId);
    co_return answer;
}

QCoro::Task<FollowAnswer> FollowRequestService::respondToFollowRequest(QString followerId,
                                                                       QString action) {
    // Taken before the wait, since it is used both for the announcement and for the notice.
    const std::optional<QString> me = api::currentUserId(m_client);
    // The service may go with its root while the command runs: nothing of it is read after.
    const supabase::RequestScope requests = m_requests.scope();
    const FollowAnswer answer =
        co_await command(u"respond_to_follow_request"_s, u"p_follower_id"_s, followerId,
                         respondFailedText(), u"p_action"_s, action);
    // The roles are the reverse of `sendFollowRequest`: here the other person is the follower and
    // the signed-in user is the one followed.
    announce(answer, followerId, me.value_or(QString()));
    if (requests.ended())
        co_return answer;
    // Only a successful "accept" sends a notice; a rejection is not reported to the follower
    // through this callback.
    if (answer.success && action == u"accept"_s && m_options.notifyFollowAccepted) {
        if (me) {
            // The acceptance already stands on the backend, so a failed notice is only logged and
            // the caller still gets the successful answer.
            try {
                co_await m_options.notifyFollowAccepted(*me, followerId);
            } catch (const std::exception& e) {
                qCDebug(lcSocialGraph)
                    << "follow-accept notice failed:" << ErrorUtils::errorText(e);
            }
        }
    }
    co_return answer;
}

QCoro::Task<QString> FollowRequestService::getFollowStatus(QString userId) {
    try {
        const auto response = co_await m_requests->rpc(
            u"get_follow_status"_s, supabase::RpcArguments().add(u"p_user_id"_s, userId));
        // The procedure replies with a bare string, which is passed on unchecked against the known
        // statuses. Any other shape ends at "error", so an unreadable status cannot be mistaken
        // for "not_following".
        if (response.data.isString())
            co_return response.data.toString();
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "follow status unreadable:" << ErrorUtils::errorText(e);
    }
    co_return u"error"_s;
}

// A yes-or-no question of the backend; anything but a true answer is a refusal.
QCoro::Task<bool> FollowRequestService::permission(QString function, QString parameter,
                                                   QString id) {
    // Wraps `ask` and turns its exceptions into a refusal. The `askCan...` methods call `ask`
    // directly, so their callers can tell a refusal from a question that got no answer.
    try {
        QCoro::Task<bool> question = ask(function, parameter, id);
        co_return co_await std::move(question);
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << function << "unreadable:" << ErrorUtils::errorText(e);
    }
    co_return false;
}

QCoro::Task<bool> FollowRequestService::canMessageUser(QString recipientId) {
    co_return co_await permission(u"can_message_user"_s, u"p_recipient_id"_s, recipientId);
}

QCoro::Task<bool> FollowRequestService::ask(QString function, QString parameter, QString id) {
    const supabase::RpcArguments arguments = supabase::RpcArguments().add(parameter, id);
    const auto response = co_await m_requests->rpc(function, arguments);
    // Only a real boolean true grants: null, a number or the text "true" all give false. There is
    // no `try` here on purpose of the contract: errors pass through to the caller.
    co_return response.data.isBool() && response.data.toBool();
}

QCoro::Task<bool> FollowRequestService::askCanMessageUser(QString recipientId) {
    co_return co_await ask(u"can_message_user"_s, u"p_recipient_id"_s, recipientId);
}

QCoro::Task<bool> FollowRequestService::canCommentOnAnyPost(QString postAuthorId) {
    co_return co_await permission(u"can_comment_on_any_post"_s, u"p_post_author_id"_s,
                                  postAuthorId);
}

QCoro::Task<bool> FollowRequestService::askCanCommentOnAnyPost(QString postAuthorId) {
    co_return co_await ask(u"can_comment_on_any_post"_s, u"p_post_author_id"_s, postAuthorId);
}

// Asks for exactly one row. An error or a reply that is not an object gives a default-built
// `FollowStats`, so the caller cannot tell a failed read from such counters.
QCoro::Task<FollowStats> FollowRequestService::getUserFollowStats(QString userId) {
    try {
        const auto response = co_await m_requests->from(u"follow_stats"_s)
                                  .select(u"*"_s)
                                  .eq(u"user_id"_s, userId)
                                  .single();
        if (response.data.isObject())
            co_return FollowStats::fromMap(response.data.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "follow counters unreadable:" << ErrorUtils::errorText(e);
    }
    co_return FollowStats{};
}

// Shared by the two procedures that list people by `follower_id`. It makes two reads, first the
// relations and then all their profiles in one batch, and keeps the order in which the backend
// returned the rows, without sorting.
QCoro::Task<QList<FollowPerson>> FollowRequestService::requestRows(QString function) {
    QList<FollowPerson> out;
    try {
        const auto response = co_await m_requests->rpc(function);
        const auto rows = membersOf(response.data);
        QStringList ids;
        for (const auto& row : rows)
            if (row)
                ids.append(row->text(u"follower_id"));
        const auto profiles = co_await followProfileBatch(m_requests.scope(), ids);
        for (const auto& row : rows) {
            // A row without an id names nobody, so it is left out. A row whose profile is missing
            // stays, under the fallback name.
            if (!row || row->text(u"follower_id").isEmpty())
                continue;
            const QString id = row->text(u"follower_id");
            out.append(FollowPerson::fromProfile(id, row->text(u"created_at"), profiles.value(id)));
        }
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << function << "failed:" << ErrorUtils::errorText(e);
        // Drops whatever was gathered before the failure, so callers get a whole list or an empty
        // one.
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<FollowPerson>> FollowRequestService::getPendingFollowRequests() {
    co_return co_await requestRows(u"get_pending_follow_requests"_s);
}

QCoro::Task<QList<FollowPerson>> FollowRequestService::getAcceptedFollowers() {
    co_return co_await requestRows(u"get_accepted_followers"_s);
}

// The active pairs of `followers` are the accepted follows of anyone; `follows` itself shows
// a reader only their own rows, so it cannot list another user's followers.
QCoro::Task<QList<FollowPerson>> FollowRequestService::relationList(QString userId,
                                                                    bool followers) {
    // `own` is the column that must equal `userId`, `other` the one that holds the people to list.
    // For the followers of user B the read takes rows with `following_id` equal to B and lists
    // their `follower_id`; for the people B follows the two swap.
    const QString own = followers ? u"following_id"_s : u"follower_id"_s;
    const QString other = followers ? u"follower_id"_s : u"following_id"_s;
    QList<FollowPerson> out;
    try {
        const supabase::OrderOptions descending{.ascending = false};
        // The newest-first order comes from this query; the loop below follows the row order,
        // because the profile hash has none of its own.
        const auto response = co_await m_requests->from(followersTable)
                                  .select(other + u", created_at"_s)
                                  .eq(own, userId)
                                  .order(u"created_at"_s, descending);
        const auto rows = membersOf(response.data);
        QStringList ids;
        for (const auto& row : rows)
            if (row)
                ids.append(row->text(other));
        const auto profiles = co_await followProfileBatch(m_requests.scope(), ids);
        for (const auto& row : rows) {
            if (!row || row->text(other).isEmpty())
                continue;
            const QString id = row->text(other);
            out.append(FollowPerson::fromProfile(id, row->text(u"created_at"), profiles.value(id)));
        }
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "follow list unreadable:" << ErrorUtils::errorText(e);
        // A failed profile read also lands here, so the list is emptied rather than shown without
        // names.
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<FollowPerson>> FollowRequestService::fetchFollowersOfUser(QString userId) {
    co_return co_await relationList(userId, true);
}

QCoro::Task<QList<FollowPerson>> FollowRequestService::fetchFollowingOfUser(QString userId) {
    co_return co_await relationList(userId, false);
}

void FollowRequestService::listenToPendingRequests(
    QObject* context, std::function<void(const QList<FollowPerson>&)> onList) {
    listenToRequests(context, true, std::move(onList));
}

void FollowRequestService::listenToSentRequests(
    QObject* context, std::function<void(const QList<FollowPerson>&)> onList) {
    listenToRequests(context, false, std::move(onList));
}

void FollowRequestService::listenToRequests(
    QObject* context, bool received, std::function<void(const QList<FollowPerson>&)> onList) {
    const auto me = api::currentUserId(m_client);
    if (!me) {
        // Runs before this method returns, so the callback must be ready to be called at once. No
        // stream is opened, and a later sign-in needs a new call to listen.
        onList({});
        return;
    }
    // For received requests the signed-in user is the one followed, so rows are matched on
    // `following_id` and the people shown come from `follower_id`; for sent requests it is the
    // other way round.
    const QString mine = received ? u"following_id"_s : u"follower_id"_s;
    const QString theirs = received ? u"follower_id"_s : u"following_id"_s;
    // One counter for each call, so two listeners never discard each other's lists.
    auto turns = std::make_shared<RequestTurns>();
    // The callback captures the client and not `this`, so it needs no live service. The client
    // itself has to outlive the stream.
    supabase::SupabaseClient* client = &m_client;
    QPointer<QObject> guard(context);
    // Rows are keyed by `id` and filtered by one column only; the status is checked later, in
    // `buildRequestList`.
    m_requests->from(followsTable)
        .stream({u"id"_s})
        .eq(mine, *me)
        .listen(
            context,
            [client, theirs, turns, guard, onList](const QJsonArray& rows) {
                // The number is raised as each state arrives, before its build starts, so turns
                // follow arrival order (1, 2, 3) however long the profile reads take.
                spawn(buildRequestList(client, theirs, turns, guard, onList, rows, ++turns->latest),
                      u"follow requests list"_s);
            },
            [](const supabase::BackendError& e) {
                // Only logged: `onList` is not called, so the listener keeps the last list it was
                // given.
                qCDebug(lcSocialGraph) << "follow requests stream failed:" << e.what();
            });
}

} // namespace halvio
