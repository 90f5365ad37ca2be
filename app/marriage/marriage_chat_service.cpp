/*
 * Reads and writes marriage chats and their messages through PostgREST queries and one RPC, acting
 * for the signed-in user. Chat rows identify members by id, so the methods that return chats make
 * a second query for the other member's name and picture. Reads and read marks log a failure and
 * carry on with an empty or placeholder result, whereas sending, ending and opening a chat raise
 * it with a prefix that names the failed action.
 */
#include "app/marriage/marriage_chat_service.h"

#include "app/core/api_calls.h"
#include "app/marriage/marriage_failure.h"
#include "app/marriage/marriage_row_reader.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kChats = u"marriage_chats"_s;
const QString kMessages = u"marriage_messages"_s;
const QString kVisibleProfiles = u"marriage_profiles_visible"_s;
const QString kNotSignedIn = u"يجب تسجيل الدخول أولاً"_s;
const QString kUnknownUser = u"مستخدم"_s;
// Row-level security refused the write.
const QString kRefusedByRules = u"42501"_s;

} // namespace

MarriageChatService::MarriageChatService(supabase::SupabaseClient& client)
    : m_client(client)
    , m_requests(client) {}

// Takes the client from the shared service but builds a new m_requests with `owner`, so each
// page's requests are tied to that page and not to the shared instance.
MarriageChatService::MarriageChatService(const MarriageChatService& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_requests(shared.m_client, owner) {}

std::unique_ptr<MarriageChatService> MarriageChatService::ownedBy(QObject* owner) const {
    return std::make_unique<MarriageChatService>(*this, owner);
}

std::optional<QString> MarriageChatService::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// Every requested id gets a placeholder entry first, and rows from the view then overwrite it. If
// A and B are asked for and only A comes back, A has its real name and B keeps the placeholder. A
// failed query is logged and leaves all the placeholders, so callers still get a usable result.
QCoro::Task<QHash<QString, MarriageChatService::Member>>
MarriageChatService::_getOtherUserProfiles(QStringList userIds) {
    QHash<QString, Member> out;
    QJsonArray ids;
    for (const QString& id : std::as_const(userIds)) {
        out.insert(id, Member{kUnknownUser, std::nullopt});
        ids.append(MarriageRowReader::canonicalId(id));
    }
    // Without ids there is nothing to look up, so the request is skipped.
    if (ids.isEmpty())
        co_return out;
    try {
        // A chat exists only for an accepted request, and the view reveals both fields then.
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kVisibleProfiles).select(u"user_id,name,profile_image_url"_s);
        query.in(u"user_id"_s, ids);
        const supabase::PostgrestResponse rows = co_await query;
        for (const QJsonValue& v : rows.data.toArray()) {
            const QJsonObject row = v.toObject();
            const QString user = row.value(u"user_id"_s).toString();
            const QString name = row.value(u"name"_s).toString();
            const QJsonValue photo = row.value(u"profile_image_url"_s);
            // A missing or empty name becomes the placeholder, and a photo that is missing, null
            // or empty becomes nullopt, so callers never have to tell an empty address from no
            // picture.
            out.insert(user, Member{name.isEmpty() ? kUnknownUser : name,
                                    photo.isString() && !photo.toString().isEmpty()
                                        ? std::optional(photo.toString())
                                        : std::nullopt});
        }
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "members not read:" << ErrorUtils::errorText(e);
    }
    co_return out;
}

// Takes the chat by value and returns the completed copy. A failed lookup does not lose the chat:
// it comes back with the placeholder name and no avatar.
QCoro::Task<MarriageChat> MarriageChatService::withOtherMember(MarriageChat chat) {
    const QString other = chat.otherUserId(currentUserId().value_or(QString()));
    const QStringList ids{other};
    const QHash<QString, Member> members = co_await _getOtherUserProfiles(ids);
    const Member m = members.value(other, Member{kUnknownUser, std::nullopt});
    chat.other_user_name = m.name;
    chat.other_user_avatar = m.avatar;
    co_return chat;
}

QCoro::Task<QList<MarriageChat>> MarriageChatService::getUserChats() {
    const auto me = currentUserId();
    if (!me)
        co_return QList<MarriageChat>();
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kChats).select();
        // The user may stand on either side of the row, hence the or. The is_active condition
        // applies on top of it, so ended chats are left out, and the most recently used chat comes
        // first.
        query.or_(u"user1_id.eq.%1,user2_id.eq.%1"_s.arg(*me))
            .eq(u"is_active"_s, true)
            .order(u"last_message_at"_s, {.ascending = false});
        QList<MarriageChat> chats = co_await api::listOf<MarriageChat>(query);
        // Collects each other member once so that one query serves the whole list: three chats
        // with two different people send two ids.
        QStringList others;
        for (const MarriageChat& c : std::as_const(chats))
            if (!others.contains(c.otherUserId(*me)))
                others.append(c.otherUserId(*me));
        const QHash<QString, Member> members = co_await _getOtherUserProfiles(others);
        for (MarriageChat& c : chats) {
            const Member m = members.value(c.otherUserId(*me), Member{kUnknownUser, std::nullopt});
            c.other_user_name = m.name;
            c.other_user_avatar = m.avatar;
        }
        co_return chats;
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "chats not read:" << ErrorUtils::errorText(e);
    }
    co_return QList<MarriageChat>();
}

// Returns nullopt when signed out, when no row matches and when the read fails, so a caller cannot
// tell these apart. Unlike getUserChats it does not filter on is_active, so an ended chat can be
// returned too.
QCoro::Task<std::optional<MarriageChat>> MarriageChatService::getChat(QString chatId) {
    if (!currentUserId())
        co_return std::nullopt;
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kChats).select();
        query.eq(u"id"_s, MarriageRowReader::canonicalId(chatId));
        const std::optional<MarriageChat> chat = co_await api::maybeOne<MarriageChat>(query);
        if (!chat)
            co_return std::nullopt;
        co_return co_await withOtherMember(*chat);
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "chat not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<MarriageMessage>> MarriageChatService::getChatMessages(QString chatId) {
    if (!currentUserId())
        co_return QList<MarriageMessage>();
    try {
        // Members only read them: for anyone else the rules give no rows.
        supabase::PostgrestFilterBuilder query = m_requests->from(kMessages).select();
        // Sorting newest first makes the range keep the latest messages, and the bounds are
        // inclusive, hence the minus one. The reverse below restores reading order. With messages
        // 1 to 5 and a limit of 3, the query gives 5, 4, 3 and the caller gets 3, 4, 5.
        query.eq(u"chat_id"_s, MarriageRowReader::canonicalId(chatId))
            .eq(u"is_deleted"_s, false)
            .order(u"created_at"_s, {.ascending = false})
            .range(0, kMessagesShown - 1);
        QList<MarriageMessage> messages = co_await api::listOf<MarriageMessage>(query);
        std::reverse(messages.begin(), messages.end());
        co_return messages;
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "messages not read:" << ErrorUtils::errorText(e);
    }
    co_return QList<MarriageMessage>();
}

// The sign-in check stands outside the try so that its refusal is not caught below and given the
// prefix a second time. refuse must not return, because `me` is dereferenced right after.
QCoro::Task<MarriageMessage> MarriageChatService::sendMessage(QString chatId, QString text) {
    const QString prefix = u"فشل في إرسال الرسالة: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        const QJsonObject row{{u"chat_id"_s, MarriageRowReader::canonicalId(chatId)},
                              {u"sender_id"_s, *me},
                              {u"content"_s, text},
                              {u"message_type"_s, u"text"_s},
                              {u"file_url"_s, QJsonValue::Null}};
        supabase::PostgrestFilterBuilder insert = m_requests->from(kMessages).insert(row);
        // select makes the insert return the stored row, and single makes the answer one object
        // instead of an array, which the toObject call below depends on.
        insert.select().single();
        const supabase::PostgrestResponse answer = co_await insert;
        co_return MarriageMessage::fromJson(answer.data.toObject());
    } catch (const std::exception& e) {
        // The rules take a message only from a member into an active chat.
        MarriageFailure::raise(prefix, e,
                               MarriageFailure::codeOf(e) == kRefusedByRules
                                   ? u"المحادثة غير موجودة أو انتهت"_s
                                   : QString());
    }
}

// Marks only what the other member sent, since the user's own messages are read by the other side.
// The is_read filter keeps rows already marked out of the update. Errors are logged and not passed
// on, so callers cannot learn whether the marks were stored.
QCoro::Task<> MarriageChatService::markMessagesAsRead(QString chatId) {
    const auto me = currentUserId();
    if (!me)
        co_return;
    try {
        const QJsonObject row{{u"is_read"_s, true}};
        supabase::PostgrestFilterBuilder update = m_requests->from(kMessages).update(row);
        update.eq(u"chat_id"_s, MarriageRowReader::canonicalId(chatId))
            .neq(u"sender_id"_s, *me)
            .eq(u"is_read"_s, false);
        co_await update;
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "read marks not stored:" << ErrorUtils::errorText(e);
    }
}

// Ending a chat only clears is_active; the row is not deleted. That is enough to take it off the
// list getUserChats returns.
QCoro::Task<> MarriageChatService::endChat(QString chatId) {
    const QString prefix = u"فشل في إنهاء المحادثة: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        const QJsonObject row{{u"is_active"_s, false}};
        supabase::PostgrestFilterBuilder update = m_requests->from(kChats).update(row);
        update.eq(u"id"_s, MarriageRowReader::canonicalId(chatId));
        co_await update;
    } catch (const std::exception& e) {
        MarriageFailure::raise(prefix, e);
    }
}

// Returns nullopt when the call yields no chat, but raises when it fails, unlike getChat, which
// gives nullopt for both. If several rows come back the first is used. Member lookup errors are
// handled further down and do not turn an opened chat into a failure.
QCoro::Task<std::optional<MarriageChat>>
MarriageChatService::openChatForRequest(QString requestId) {
    const QString prefix = u"فشل في فتح المحادثة: "_s;
    if (!currentUserId())
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        const supabase::RpcArguments args{
            {u"request_id"_s, MarriageRowReader::canonicalId(requestId)}};
        supabase::PostgrestFilterBuilder call = m_requests->rpc(u"open_marriage_chat"_s, args);
        const supabase::PostgrestResponse answer = co_await call;
        const QList<MarriageChat> chats = listFromRows<MarriageChat>(answer.data);
        if (chats.isEmpty())
            co_return std::nullopt;
        co_return co_await withOtherMember(chats.first());
    } catch (const std::exception& e) {
        MarriageFailure::raise(prefix, e);
    }
}

} // namespace halvio
