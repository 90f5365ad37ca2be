/*
 * Stores shared posts, reads the lists a share picker offers and forwards messages, all through
 * Supabase requests. Both share methods lead to shareInto(), which inserts a post row and then
 * runs the activity hook if one is set. getOrCreateChat() yields a chat id of the kind
 * forwardMessageToChat() takes, which stores the message before it sends the notice. Sharing and
 * forwarding throw when nobody is signed in or the insert fails, while the community and space
 * lists come back empty instead.
 */
#include "app/share/share_api.h"

#include "app/core/api_calls.h"
#include "app/notifications/notifications_api.h"
#include "app/share/share_logging.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kPostsTable = u"posts"_s;
const QString kProfilesTable = u"profiles"_s;
const QString kMessagesTable = u"messages"_s;

} // namespace

ShareApi::ShareApi(supabase::SupabaseClient& client, NotificationsApi& notifications)
    : m_client(client)
    , m_notifications(notifications) {}

std::optional<QString> ShareApi::currentUserId() const {
    const auto session = m_client.auth().currentSession();
    // A session with an empty user id counts as signed out, so callers need to test only the
    // optional and never write a row with a blank author.
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

QCoro::Task<> ShareApi::sharePostInCommunity(QString postId, QString communityId) {
    // Not a coroutine itself: it returns the task of shareInto(), whose by-value parameters own
    // the strings. The name is passed twice, once as the column of the new post and once as the
    // key in the activity details.
    return shareInto(std::move(postId), u"community_id"_s, std::move(communityId),
                     u"community_id"_s);
}

QCoro::Task<> ShareApi::sharePostInSpace(QString postId, QString spaceId) {
    return shareInto(std::move(postId), u"space_id"_s, std::move(spaceId), u"space_id"_s);
}

QCoro::Task<> ShareApi::shareInto(QString postId, QString column, QString placeId,
                                  QString extraKey) {
    // Thrown inside the coroutine, so the caller meets the exception when it awaits the task.
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // The post as shown: a share is not resolved to what it shares. The time is the server's.
    const QJsonObject row{{u"user_id"_s, *me},
                          {column, placeId},
                          {u"shared_post_id"_s, postId},
                          {u"type"_s, u"shared"_s}};
    QString newId;
    try {
        auto insert = m_requests->from(kPostsTable).insert(row).select(u"id"_s);
        const auto answer = co_await insert.single();
        newId = JsonRow(answer.data.toObject()).text(u"id");
    } catch (const std::exception& e) {
        // Logged and then thrown on: the caller learns of the failure, and no activity is recorded
        // for a share that was not stored.
        qCDebug(lcShare) << "share into" << column << "failed:" << ErrorUtils::errorText(e);
        throw;
    }
    // Sharing post p1 into community c1 as new post p9 records the activity on p1, with
    // community_id c1 and new_post_id p9. If the answer had no id, that last key is left out.
    QJsonObject extra{{extraKey, placeId}};
    if (!newId.isEmpty())
        extra.insert(u"new_post_id"_s, newId);
    // Awaited, so that it never outlives this API; it fails only into the log.
    const QString targetType = u"post"_s;
    const QString activity = u"share_post"_s;
    if (logActivity)
        co_await logActivity(postId, targetType, activity, extra);
    qCDebug(lcShare) << "shared into" << column;
}

QCoro::Task<QList<Community>> ShareApi::getUserCommunities() {
    // A visitor gets an empty list without a request being sent.
    if (!currentUserId())
        co_return QList<Community>{};
    try {
        auto call = m_requests->rpc(u"get_share_communities"_s);
        const auto answer = co_await call;
        co_return listFromRows<Community>(answer.data);
    } catch (const std::exception& e) {
        // To the caller a failed request looks the same as having no communities; only the log
        // tells them apart.
        qCDebug(lcShare) << "communities unreadable:" << ErrorUtils::errorText(e);
    }
    co_return QList<Community>{};
}

QCoro::Task<QList<SimpleSpace>> ShareApi::getUserSpaces() {
    if (!currentUserId())
        co_return QList<SimpleSpace>{};
    try {
        auto call = m_requests->rpc(u"get_share_spaces"_s);
        const auto answer = co_await call;
        co_return listFromRows<SimpleSpace>(answer.data);
    } catch (const std::exception& e) {
        qCDebug(lcShare) << "spaces unreadable:" << ErrorUtils::errorText(e);
    }
    co_return QList<SimpleSpace>{};
}

QCoro::Task<QList<PickerUser>> ShareApi::usersToMessage(int limit) {
    // The id is needed for the filter that keeps users out of their own list. A failed query
    // throws here, unlike in the two lists above.
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    const supabase::OrderOptions byName{.ascending = false, .nullsFirst = false};
    const QString columns = u"id,name,username,avatar_url"_s;
    auto query = m_requests->from(kProfilesTable)
                     .select(columns)
                     .neq(u"id"_s, *me)
                     .order(u"name"_s, byName)
                     .limit(limit);
    const auto answer = co_await query;
    co_return listFromRows<PickerUser>(answer.data);
}

QCoro::Task<QString> ShareApi::getOrCreateChat(QString otherUserId) {
    const supabase::RpcArguments arguments =
        supabase::RpcArguments().add(u"p_other_user_id"_s, otherUserId);
    auto call = m_requests->rpc(u"get_or_create_chat"_s, arguments);
    const auto answer = co_await call;
    // An answer that is not a string is treated like an empty one, and both throw, so the caller
    // never receives a blank chat id.
    const QString id = answer.data.isString() ? answer.data.toString() : QString();
    if (id.isEmpty())
        throw std::runtime_error("تعذر فتح المحادثة");
    co_return id;
}

QCoro::Task<> ShareApi::forwardMessageToChat(QString chatId, QString receiverId,
                                             std::optional<QString> mediaUrl, QString mediaType,
                                             QString content) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    QJsonObject row{{u"chat_id"_s, chatId},
                    {u"sender_id"_s, *me},
                    {u"content"_s, content},
                    {u"media_type"_s, mediaType}};
    // Without media the column is left out of the row, not sent as null; media_type is sent either
    // way.
    if (mediaUrl)
        row.insert(u"media_url"_s, *mediaUrl);
    auto insert = m_requests->from(kMessagesTable).insert(row);
    // An exception from the insert leaves here, so the receiver gets no notice of a message that
    // was not stored.
    co_await insert;
    // The chat's last message follows on the backend. The notice is awaited (it never fails
    // towards us) so that nothing outlives the client that sent the message.
    const QString sender = *me;
    co_await m_notifications.notifyNewMessage(chatId, receiverId, sender);
}

} // namespace halvio
