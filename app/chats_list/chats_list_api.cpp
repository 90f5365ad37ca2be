/*
 * Reads and changes the chats tab's data on the backend and turns the answers into Chat and
 * ListedUser values. Conversations are put together from the list given by ChatsApi, the
 * visibility rows and the summaries, joined here by chat id. The user lists share one set of
 * profile columns and one row conversion. The calls need no particular order among themselves, but
 * several check for a signed-in user first. Failures reach the caller as exceptions, except in
 * getAllUsers(), which logs them and returns an empty list.
 */
#include "app/chats_list/chats_list_api.h"

#include "app/chats/chats_api.h"
#include "app/chats_list/chats_list_logging.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/user_facing_error.h"
#include "app/groups/group_rules.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
const QString kProfiles = u"profiles"_s;
const QString kVisibility = u"chat_visibility"_s;
const QString kUserColumns = u"id,name,username,avatar_url,is_verified"_s;

QList<ListedUser> usersOf(const QJsonValue& rows) {
    return listFromRows<ListedUser>(rows);
}
} // namespace

ChatsListApi::ChatsListApi(supabase::SupabaseClient& client, ChatsApi& chats)
    : m_client(client)
    , m_chats(chats) {}

QCoro::Task<QList<Chat>> ChatsListApi::fetchConversations() {
    co_return co_await conversations(false);
}

QCoro::Task<QList<Chat>> ChatsListApi::fetchArchivedChats() {
    co_return co_await conversations(true);
}

// Serves both public lists, which differ only in the final filter. The three answers are awaited
// one after another, and the result keeps the order that fetchChats() gave.
QCoro::Task<QList<Chat>> ChatsListApi::conversations(bool archived) {
    const auto me = api::canonicalUserId(m_client);
    if (!me)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    QList<Chat> chats = co_await m_chats.fetchChats();
    auto visibility =
        m_requests->from(kVisibility).select(u"chat_id,archived,deleted"_s).eq(u"user_id"_s, *me);
    const auto visibilityAnswer = co_await visibility;
    QSet<QString> archivedIds, deletedIds;
    for (const auto& row : membersOf(visibilityAnswer.data)) {
        if (!row)
            continue;
        // Deleted wins over archived: a row with both flags lands only in deletedIds, so the chat
        // appears in neither list.
        if (row->flag(u"deleted"))
            deletedIds.insert(row->text(u"chat_id"));
        else if (row->flag(u"archived"))
            archivedIds.insert(row->text(u"chat_id"));
    }
    auto summaries = m_requests->rpc(u"get_chat_summaries"_s);
    const auto summariesAnswer = co_await summaries;
    QHash<QString, JsonRow> byChat;
    for (const auto& row : membersOf(summariesAnswer.data))
        if (row)
            byChat.insert(row->text(u"chat_id"), *row);
    QList<Chat> out;
    for (Chat& chat : chats) {
        // A chat without a visibility row counts as not archived. With archived = true, a chat
        // missing from archivedIds gives false != true and is skipped; with archived = false it is
        // kept.
        if (deletedIds.contains(chat.id) || archivedIds.contains(chat.id) != archived)
            continue;
        // A chat without a summary gets a default-constructed row here, so it still stays in the
        // list.
        const JsonRow s = byChat.value(chat.id);
        chat.unreadCount = int(s.integer(u"unread_count"));
        // The empty check keeps a chat without a known last sender from being marked as the
        // caller's.
        chat.lastMessageIsMine =
            !s.text(u"last_sender_id").isEmpty() && s.text(u"last_sender_id") == *me;
        chat.lastMessageRead = s.has(u"last_read_at");
        out.append(chat);
    }
    co_return out;
}

QCoro::Task<> ChatsListApi::markChatAsUnread(QString chatId) {
    // Both checks throw before any request is made, so a bad id never reaches the backend.
    if (!api::canonicalUserId(m_client))
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    if (!ChatsApi::isValidId(chatId))
        throw UserFacingError(u"المحادثة غير موجودة"_s);
    const supabase::RpcArguments args{{u"p_chat_id"_s, chatId}};
    auto call = m_requests->rpc(u"mark_chat_unread"_s, args);
    co_await call;
}

QCoro::Task<QList<ListedUser>> ChatsListApi::searchUsers(QString query) {
    const QString text = query.trimmed();
    // A blank query is answered with an empty list without asking the backend.
    if (text.isEmpty())
        co_return QList<ListedUser>{};
    auto request = m_requests->from(kProfiles)
                       .select(kUserColumns)
                       .or_(group_rules::containsAnyFilter({u"name"_s, u"username"_s}, text))
                       .limit(kSearchLimit);
    const auto answer = co_await request;
    co_return usersOf(answer.data);
}

QCoro::Task<QList<ListedUser>> ChatsListApi::getAllUsers() {
    try {
        auto request = m_requests->from(kProfiles).select(kUserColumns);
        // The results of neq() here and of order() and limit() below are dropped, so this relies
        // on them changing the request in place. Without a signed-in user nobody is filtered out.
        if (const auto me = api::canonicalUserId(m_client))
            request.neq(u"id"_s, *me);
        request.order(u"name"_s).limit(kAllUsersLimit);
        const auto answer = co_await request;
        co_return usersOf(answer.data);
    } catch (const std::exception& e) {
        qCDebug(lcChatsList) << "خطأ في تحميل جميع المستخدمين: " << ErrorUtils::errorText(e);
    }
    co_return QList<ListedUser>{};
}

QCoro::Task<QList<ListedUser>> ChatsListApi::loadOnlineUsers() {
    const auto me = api::canonicalUserId(m_client);
    QList<ListedUser> out;
    if (!me)
        co_return out;
    auto call = m_requests->rpc(u"get_online_users"_s);
    const auto answer = co_await call;
    QStringList ids;
    QHash<QString, JsonRow> records;
    for (const auto& row : membersOf(answer.data)) {
        if (!row)
            continue;
        const QString id = row->text(u"user_id");
        if (id.isEmpty() || id == *me)
            continue;
        // A user may come in several rows. The first fixes the position and the last supplies the
        // record: rows a, b, a give the ids a, b, with the third row kept for a.
        if (!records.contains(id))
            ids.append(id);
        records.insert(id, *row);
    }
    if (ids.isEmpty())
        co_return out;
    QJsonArray idList;
    for (const QString& id : std::as_const(ids))
        idList.append(id);
    // At most 100 profiles are read, so of a longer id list the users whose profile did not come
    // back are dropped by the loop below.
    auto profiles = m_requests->from(kProfiles).select(kUserColumns).in(u"id"_s, idList).limit(100);
    const auto profilesAnswer = co_await profiles;
    // The profile query asks for no order, so its rows are indexed by id and then read back in the
    // order of ids.
    QHash<QString, ListedUser> byId;
    for (const ListedUser& u : usersOf(profilesAnswer.data))
        byId.insert(u.id, u);
    // The backend's order, most recent activity first; a user without a profile is left out.
    for (const QString& id : std::as_const(ids)) {
        if (!byId.contains(id))
            continue;
        ListedUser u = byId.value(id);
        const JsonRow record = records.value(id);
        // The profile comes first; the online record only fills in a name or avatar that it leaves
        // empty.
        if (u.name.isEmpty())
            u.name = record.text(u"name");
        if (u.avatarUrl.isEmpty())
            u.avatarUrl = record.text(u"avatar_url");
        // The current UTC time is the fallback for a record without an activity time.
        u.lastSeen = record.text(u"last_activity",
                                 QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        out.append(u);
    }
    co_return out;
}

} // namespace halvio
