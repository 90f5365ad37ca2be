/*
 * Runs the chat requests against the backend: chat lists, messages, reactions, themes, reports and
 * the media of messages. Methods that act for the user first obtain the signed-in id and check the
 * ids they were given, so bad input fails before a request goes out. Sends come together in
 * insertMessage(), whose answer names the receiver that notifyReceiver() then tells; a message
 * with a file uploads it first, because the row carries its path. Message reads pass through
 * withRepliesAndReactions(), which adds what the message rows do not hold. Some reads turn a
 * failure into an empty result and a log line, while the others let it reach the caller.
 */
#include "app/chats/chats_api.h"

#include "app/chats/chats_logging.h"
#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/notifications_api.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include "platform/media/mime_table.h"
#include "platform/ui/spawn.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kChatsTable = u"chats"_s;
const QString kMessagesTable = u"messages"_s;
const QString kReactionsTable = u"message_reactions"_s;
const QString kProfilesTable = u"profiles"_s;
const QString kVisibilityTable = u"chat_visibility"_s;
const QString kReportsTable = u"chat_reports"_s;
const QString kSettingsTable = u"app_settings"_s;
// The send-in-chat list shows one screenful; the chats tab reads its own.
constexpr int kChatListLimit = 200;

// The backend's codes of a refused chat or message.
const QString kNoMessagesCode = u"HV001"_s;
// Kept apart from the code above because getOrCreateChat() has a separate text for it: this user
// can still be reached by following them.
const QString kFollowersOnlyCode = u"HV002"_s;
// PostgreSQL's insufficient_privilege, which a row level security policy raises when it refuses an
// insert.
const QString kRefusedByPolicyCode = u"42501"_s;
// PostgreSQL's unique_violation. insertMessage() takes it as a possible sign that an earlier try
// went through.
const QString kDuplicateKeyCode = u"23505"_s;

const QString& noMessagesText() {
    static const QString text = u"لا يستقبل هذا المستخدم رسائل مباشرة."_s;
    return text;
}
const QString& followersOnlyText() {
    static const QString text = u"يستقبل هذا المستخدم الرسائل من متابعيه فقط."_s;
    return text;
}

// Canonical, since it goes into filter expressions.
QString me(supabase::SupabaseClient& client) {
    return api::canonicalUserId(client).value_or(QString());
}

// For calls that make no sense signed out: it throws a text meant for the user, where
// currentUserId() gives none and leaves the choice to the caller.
QString requireMe(supabase::SupabaseClient& client) {
    const QString id = me(client);
    if (id.isEmpty())
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    return id;
}

// Checks message ids as well as chat ids, so a malformed message id is reported with the same text
// about the chat.
void requireId(const QString& id) {
    if (!ChatsApi::isValidId(id))
        throw UserFacingError(u"المحادثة غير موجودة"_s);
}

QJsonArray idsOf(const QSet<QString>& ids) {
    QJsonArray out;
    for (const QString& id : ids)
        out.append(id);
    return out;
}

} // namespace

ChatsApi::ChatsApi(supabase::SupabaseClient& client, NotificationsApi* notifications)
    : m_client(client)
    , m_notifications(notifications) {}

std::optional<QString> ChatsApi::currentUserId() const {
    const QString id = me(m_client);
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

// The length test matters because QUuid also reads the form in braces, which has 38 characters.
// The all-zero UUID is refused too, since QUuid counts it as null.
bool ChatsApi::isValidId(const QString& id) {
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

const QString& ChatsApi::deletedMessageText() {
    static const QString text = u"تم حذف هذه الرسالة"_s;
    return text;
}

// size() counts UTF-16 units, so an emoji outside the basic plane counts as two. A text of exactly
// the limit passes.
void ChatsApi::checkText(const QString& content) {
    if (content.size() > kMaxMessageLength)
        throw UserFacingError(u"الرسالة طويلة جدًا: الحد %1 حرف."_s.arg(kMaxMessageLength));
}

// ---- Chat lists ----

QCoro::Task<QList<Chat>> ChatsApi::fetchChats() {
    const QString self = requireMe(m_client);
    // Chats that have no message time yet go to the end instead of taking the top of a descending
    // order.
    const supabase::OrderOptions newest{.ascending = false, .nullsFirst = false};
    auto chatsQuery = m_requests->from(kChatsTable)
                          .select(u"id,user1,user2,last_message,last_message_at"_s)
                          .or_(u"user1.eq."_s + self + u",user2.eq."_s + self)
                          .order(u"last_message_at"_s, newest)
                          .limit(kChatListLimit);
    const auto chatsAnswer = co_await chatsQuery;
    QList<Chat> chats;
    QSet<QString> others;
    for (const auto& row : membersOf(chatsAnswer.data)) {
        if (!row)
            continue;
        const QString user1 = row->text(u"user1");
        const QString user2 = row->text(u"user2");
        // Only chats the caller is a member of, whatever the backend sent.
        if (user1 != self && user2 != self)
            continue;
        Chat chat;
        chat.id = row->text(u"id");
        // The signed-in user can stand in either column: with self = A, the rows (A, B) and (B, A)
        // both give B.
        chat.otherUserId = user1 == self ? user2 : user1;
        chat.lastMessage = row->text(u"last_message");
        const QDateTime at = row->time(u"last_message_at");
        if (at.isValid())
            chat.lastMessageAt = at;
        if (chat.id.isEmpty() || chat.otherUserId.isEmpty())
            continue;
        // A set, so a person who appears in several chats is asked for once in the profile query
        // below.
        others.insert(chat.otherUserId);
        chats.append(chat);
    }
    QHash<QString, JsonRow> people;
    // One query covers the profiles of the whole list instead of one for each chat; with no chats
    // left there is nothing to ask.
    if (!others.isEmpty()) {
        auto peopleQuery = m_requests->from(kProfilesTable)
                               .select(u"id,name,full_name,avatar_url,is_verified"_s)
                               .in(u"id"_s, idsOf(others));
        const auto peopleAnswer = co_await peopleQuery;
        for (const auto& person : membersOf(peopleAnswer.data))
            if (person)
                people.insert(person->text(u"id"), *person);
    }
    for (Chat& chat : chats) {
        const JsonRow person = people.value(chat.otherUserId);
        chat.name = person.text(u"name").trimmed();
        if (chat.name.isEmpty())
            chat.name = person.text(u"full_name").trimmed();
        if (chat.name.isEmpty())
            chat.name = people.contains(chat.otherUserId) ? Chat::namelessUserName() : u"مستخدم"_s;
        chat.avatarUrl = person.text(u"avatar_url");
        chat.isVerified = person.flag(u"is_verified");
    }
    co_return chats;
}

// The backend decides whether a chat may exist and returns its id, old or new. Its refusals come
// back as error codes: the followers-only code gets its own text, the no-messages code and a
// policy refusal share one, and other codes go on to the caller unchanged.
QCoro::Task<QString> ChatsApi::getOrCreateChat(QString otherUserId) {
    requireMe(m_client);
    if (!isValidId(otherUserId))
        throw UserFacingError(noMessagesText());
    try {
        const supabase::RpcArguments args{{u"p_other_user_id"_s, otherUserId}};
        auto call = m_requests->rpc(u"get_or_create_chat"_s, args);
        const auto answer = co_await call;
        const QString id = answer.data.toString();
        // The answer is checked as well, since other methods here refuse a malformed chat id later
        // on with a less fitting text.
        if (!isValidId(id))
            throw UserFacingError(u"تعذّر فتح المحادثة"_s);
        co_return id;
    } catch (const supabase::BackendError& e) {
        if (e.code == kFollowersOnlyCode)
            throw UserFacingError(followersOnlyText());
        if (e.code == kNoMessagesCode || e.code == kRefusedByPolicyCode)
            throw UserFacingError(noMessagesText());
        throw;
    }
}

// Does not throw on a failed call: signed out, a failure and an answer that is not a number all
// count as 0.
QCoro::Task<int> ChatsApi::getUnreadChatsCount() {
    if (!currentUserId())
        co_return 0;
    try {
        auto call = m_requests->rpc(u"get_unread_messages_count"_s);
        const auto answer = co_await call;
        co_return int(answer.data.toInteger());
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "unread messages not counted:" << ErrorUtils::errorText(e);
    }
    co_return 0;
}

// Archiving and bringing back are the same upsert with a different flag, stored under the user's
// own id and not on the chat itself.
QCoro::Task<> ChatsApi::archiveChat(QString chatId, bool archived) {
    const QString self = requireMe(m_client);
    // Tested before requireId(), so the official chat's id is not held to the UUID form; there is
    // no row to write for it.
    if (chatId == Chat::officialChatId())
        co_return;
    requireId(chatId);
    const QJsonObject row{{u"chat_id"_s, chatId}, {u"user_id"_s, self}, {u"archived"_s, archived}};
    auto upsert = m_requests->from(kVisibilityTable).upsert(row);
    co_await upsert;
}

// Hides the chat for this user alone: the flag goes into the user's visibility row, and the chat
// and its messages stay as they are.
QCoro::Task<> ChatsApi::deleteChatLocally(QString chatId) {
    const QString self = requireMe(m_client);
    if (chatId == Chat::officialChatId())
        co_return;
    requireId(chatId);
    const QJsonObject row{{u"chat_id"_s, chatId}, {u"user_id"_s, self}, {u"deleted"_s, true}};
    auto upsert = m_requests->from(kVisibilityTable).upsert(row);
    co_await upsert;
}

// The chat id and the length are checked before the insert, so an overlong reason gets a readable
// text and sends nothing.
QCoro::Task<> ChatsApi::reportChat(QString chatId, QString reason) {
    const QString self = requireMe(m_client);
    requireId(chatId);
    if (reason.size() > kMaxReportReasonLength)
        throw UserFacingError(u"سبب البلاغ طويل جدًا: الحد %1 حرف."_s.arg(kMaxReportReasonLength));
    const QJsonObject row{{u"chat_id"_s, chatId}, {u"reporter_id"_s, self}, {u"reason"_s, reason}};
    auto insert = m_requests->from(kReportsTable).insert(row);
    co_await insert;
}

// Two reads one after the other, each published as soon as it arrives. If the second fails, the
// error reaches the caller with the pinned set already new and the muted set still the previous
// one.
QCoro::Task<> ChatsApi::loadPinnedMuted() {
    const QString self = requireMe(m_client);
    // Hides the file's idsOf() inside this method: this one goes the other way, from rows to a
    // set, and drops rows without an id.
    const auto idsOf = [](const QJsonValue& rows) {
        QSet<QString> ids;
        for (const QJsonValue& row : rows.toArray())
            if (const QString id = row[u"chat_id"_s].toString(); !id.isEmpty())
                ids.insert(id);
        return ids;
    };
    auto pinned = m_requests->from(u"pinned_chats"_s).select(u"chat_id"_s).eq(u"user_id"_s, self);
    const auto pinnedRows = co_await pinned;
    pinnedChatIds.set(idsOf(pinnedRows.data));
    auto muted = m_requests->from(u"muted_chats"_s).select(u"chat_id"_s).eq(u"user_id"_s, self);
    const auto mutedRows = co_await muted;
    mutedChatIds.set(idsOf(mutedRows.data));
}

QCoro::Task<std::optional<QString>> ChatsApi::fetchOfficialAccountId() {
    try {
        auto query = m_requests->from(kSettingsTable)
                         .select(u"value"_s)
                         .eq(u"key"_s, u"official_user_id"_s)
                         .maybeSingle();
        const auto answer = co_await query;
        // A missing setting, which maybeSingle() allows, ends as an empty text here, fails
        // isValidId() and gives none.
        const QString id = answer.data.toObject().value(u"value"_s).toString();
        if (isValidId(id))
            co_return id;
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "official account not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

// None means signed out or a failed read. A user without a settings row gets an empty object,
// which lets ChatSettingsPage::load() tell the two apart and apply its defaults.
QCoro::Task<std::optional<QJsonObject>> ChatsApi::fetchChatPrivacy() {
    const auto self = currentUserId();
    if (!self)
        co_return std::nullopt;
    try {
        auto query = m_requests->from(u"user_settings"_s)
                         .select(u"show_online_status,privacy_messages"_s)
                         .eq(u"user_id"_s, *self)
                         .maybeSingle();
        const auto answer = co_await query;
        co_return answer.data.toObject();
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "chat privacy not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

// ---- Messages ----

QCoro::Task<QList<Message>> ChatsApi::withRepliesAndReactions(QList<Message> messages) {
    // Leaves early so that no query goes out with an empty id list.
    if (messages.isEmpty())
        co_return messages;
    // Signed out, this is empty and no error: the messages still get their counts.
    const QString self = me(m_client);
    QSet<QString> ids, replyIds;
    for (const Message& m : messages) {
        ids.insert(m.id);
        if (m.replyToId)
            replyIds.insert(*m.replyToId);
    }
    auto reactionsQuery = m_requests->from(kReactionsTable)
                              .select(u"message_id,user_id,type"_s)
                              .in(u"message_id"_s, idsOf(ids));
    const auto reactions = co_await reactionsQuery;
    // Counts are kept by message and then by type: two "like" rows and one "love" row for a
    // message give {"like": 2, "love": 1}.
    QHash<QString, QMap<QString, int>> counts;
    QHash<QString, QString> own;
    for (const auto& row : membersOf(reactions.data)) {
        if (!row)
            continue;
        const QString message = row->text(u"message_id");
        const QString type = row->text(u"type");
        if (type.isEmpty())
            continue;
        counts[message][type] += 1;
        // The user's own reaction is counted above like the others and also remembered. Should
        // there be several, the last row read is the one kept.
        if (row->text(u"user_id") == self)
            own.insert(message, type);
    }
    // Quoted messages are shared, so several replies to the same message point to one object. They
    // are read one level deep: a quoted message gets neither its reactions nor its own quote
    // filled in.
    QHash<QString, std::shared_ptr<const Message>> replies;
    if (!replyIds.isEmpty()) {
        auto repliesQuery =
            m_requests->from(kMessagesTable).select(u"*"_s).in(u"id"_s, idsOf(replyIds));
        const auto answer = co_await repliesQuery;
        for (const auto& row : membersOf(answer.data)) {
            if (!row)
                continue;
            if (auto reply = Message::fromRow(row->map())) {
                const QString id = reply->id;
                replies.insert(id, std::make_shared<const Message>(std::move(*reply)));
            }
        }
    }
    for (Message& m : messages) {
        m.reactionCounts = counts.value(m.id);
        if (own.contains(m.id))
            m.currentUserReaction = own.value(m.id);
        // When the quoted message was not returned or could not be read, replyTo ends up null
        // while replyToId still says that this is a reply.
        if (m.replyToId)
            m.replyTo = replies.value(*m.replyToId);
    }
    co_return messages;
}

QCoro::Task<QList<Message>> ChatsApi::fetchMessages(QString chatId, int limit) {
    requireId(chatId);
    // Descending order makes the limit cut off the oldest messages. With ten messages and a limit
    // of 3 the rows come as 10, 9, 8, and the reverse below turns them into 8, 9, 10 for display.
    const supabase::OrderOptions newest{.ascending = false};
    auto query = m_requests->from(kMessagesTable)
                     .select(u"*"_s)
                     .eq(u"chat_id"_s, chatId)
                     .order(u"created_at"_s, newest)
                     .limit(limit);
    const auto answer = co_await query;
    QList<Message> messages;
    for (const auto& row : membersOf(answer.data)) {
        if (!row)
            continue;
        if (auto m = Message::fromRow(row->map()))
            messages.append(std::move(*m));
        else
            qCDebug(lcChats) << "unreadable message row skipped";
    }
    std::reverse(messages.begin(), messages.end());
    co_return co_await withRepliesAndReactions(std::move(messages));
}

// Loads the page of history above `before`, oldest first as in fetchMessages(). The id check lies
// inside the try block, so a malformed id gives an empty list just like a failed read.
QCoro::Task<QList<Message>> ChatsApi::fetchMessagesBefore(QString chatId, QDateTime before) {
    try {
        requireId(chatId);
        const supabase::OrderOptions newest{.ascending = false};
        auto query = m_requests->from(kMessagesTable)
                         .select(u"*"_s)
                         .eq(u"chat_id"_s, chatId)
                         .lt(u"created_at"_s, before.toUTC().toString(Qt::ISODateWithMs))
                         .order(u"created_at"_s, newest)
                         .limit(kOlderPage);
        const auto answer = co_await query;
        QList<Message> messages;
        for (const auto& row : membersOf(answer.data))
            if (row)
                if (auto m = Message::fromRow(row->map()))
                    messages.append(std::move(*m));
        std::reverse(messages.begin(), messages.end());
        co_return co_await withRepliesAndReactions(std::move(messages));
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "fetchMessagesBefore error:" << ErrorUtils::errorText(e);
    }
    co_return QList<Message>{};
}

// Stores a message and returns its receiver's id. A row with its own id can be sent again: when
// the first try was stored but its answer was lost, the second meets the duplicate key, and the
// stored row is looked up and reported as a success. Without an own id a duplicate key is an error
// like the others.
QCoro::Task<QString> ChatsApi::insertMessage(QJsonObject row) {
    const QString ownId = row.value(u"id"_s).toString();
    // Carries the finding out of the handler, since C++ does not allow co_await inside a catch
    // block and the lookup has to wait for an answer.
    bool repeated = false;
    try {
        // The backend names the receiver and refuses what the receiver does not take.
        auto insert =
            m_requests->from(kMessagesTable).insert(row).select(u"receiver_id"_s).single();
        const auto answer = co_await insert;
        co_return answer.data.toObject().value(u"receiver_id"_s).toString();
    } catch (const supabase::BackendError& e) {
        if (e.code == kRefusedByPolicyCode)
            throw UserFacingError(u"لا يسمح هذا المستخدم باستقبال الرسائل منك."_s);
        // A try whose answer was lost on the way already stored this message.
        repeated = !ownId.isEmpty() && e.code == kDuplicateKeyCode;
        if (!repeated)
            throw;
    }
    const QString sender = row.value(u"sender_id"_s).toString();
    const QString chatId = row.value(u"chat_id"_s).toString();
    // The sender and the chat must match as well as the id. An id already taken by another message
    // finds nothing here and is reported as a failed send.
    auto stored = m_requests->from(kMessagesTable)
                      .select(u"receiver_id"_s)
                      .eq(u"id"_s, ownId)
                      .eq(u"sender_id"_s, sender)
                      .eq(u"chat_id"_s, chatId)
                      .maybeSingle();
    const auto found = co_await stored;
    if (!found.data.isObject())
        throw UserFacingError(u"تعذّر إرسال الرسالة"_s);
    co_return found.data.toObject().value(u"receiver_id"_s).toString();
}

// Runs after the message is stored, so a failure is only logged: passing it on would make a
// delivered message look unsent. Without a notification service or a known receiver it does
// nothing.
QCoro::Task<> ChatsApi::notifyReceiver(QString chatId, QString receiverId, QString senderId) {
    if (!m_notifications || receiverId.isEmpty())
        co_return;
    try {
        co_await m_notifications->notifyNewMessage(chatId, receiverId, senderId);
    } catch (const std::exception& e) {
        qCDebug(lcChats).noquote() << u"خطأ في إرسال إشعار الرسالة: "_s + ErrorUtils::errorText(e);
    }
}

// Sends without an own id, so the row leaves "id" out; insertMessage() cannot recognise a repeated
// try of such a message.
QCoro::Task<> ChatsApi::sendMessage(QString chatId, QString content, MediaType type) {
    const QString noId;
    QCoro::Task<> send = sendMessageAs(noId, std::move(chatId), std::move(content), type);
    co_await std::move(send);
}

// The caller picks the message id and must use the same one when it tries again, which is what
// lets insertMessage() tell a repeat from a new message.
QCoro::Task<> ChatsApi::sendMessageAs(QString messageId, QString chatId, QString content,
                                      MediaType type) {
    const QString self = requireMe(m_client);
    requireId(chatId);
    checkText(content);
    QJsonObject row{{u"chat_id"_s, chatId},
                    {u"sender_id"_s, self},
                    {u"content"_s, content},
                    {u"media_url"_s, QJsonValue()},
                    {u"media_type"_s, mediaTypeName(type)}};
    if (!messageId.isEmpty()) {
        requireId(messageId);
        row.insert(u"id"_s, messageId);
    }
    const QString receiver = co_await insertMessage(row);
    co_await notifyReceiver(chatId, receiver, self);
}

QCoro::Task<> ChatsApi::sendReply(QString chatId, QString content, QString replyToId,
                                  QString messageId) {
    // The checks come before the row is built: both the chat and the quoted message need a
    // well-formed id, and the optional own id is tested below only when one is given.
    const QString self = requireMe(m_client);
    requireId(chatId);
    requireId(replyToId);
    checkText(content);
    // One insert carries the link: no other row is touched.
    QJsonObject row{{u"chat_id"_s, chatId},
                    {u"sender_id"_s, self},
                    {u"content"_s, content},
                    {u"media_type"_s, mediaTypeName(MediaType::Text)},
                    {u"reply_to_id"_s, replyToId}};
    if (!messageId.isEmpty()) {
        requireId(messageId);
        row.insert(u"id"_s, messageId);
    }
    const QString receiver = co_await insertMessage(row);
    co_await notifyReceiver(chatId, receiver, self);
}

// Sends a message with a file in three steps: check, upload, insert. The file is tested before
// anything is sent, the upload comes before the row that names it, and a failed insert takes the
// object away again. An upload that fails leaves no row, because the insert is not reached.
QCoro::Task<> ChatsApi::sendMessage(QString chatId, QString content, MediaType type,
                                    QString localFile) {
    const QString self = requireMe(m_client);
    requireId(chatId);
    checkText(content);
    const QFileInfo info(localFile);
    if (!info.isFile())
        throw UserFacingError(u"فشل قراءة الملف"_s);
    if (info.size() > kMaxFileBytes)
        throw UserFacingError(u"حجم الملف أكبر من الحد المسموح (1000MB)"_s);
    // Pictures are stored as JPEG, voice notes as AAC in MP4; a file keeps its own extension.
    QString extension;
    QString contentType;
    if (type == MediaType::Image) {
        extension = u"jpg"_s;
        contentType = u"image/jpeg"_s;
    } else if (type == MediaType::Audio || type == MediaType::Voice) {
        extension = u"m4a"_s;
        contentType = u"audio/mp4"_s;
    } else {
        // For other files the content serves as the file's name and decides the extension; the
        // local name is used only when the content is empty. mid(1) drops the dot, so ".pdf"
        // becomes "pdf".
        const QString named = content.isEmpty() ? info.fileName() : content;
        extension = media::MimeTable::extensionOf(named).mid(1);
        contentType = media::MimeTable::storedContentType(extension);
    }
    // The row stores this path and not a URL, because signed links expire; signChatMedia() makes a
    // new one from the path when it is needed.
    const QString path = chatMediaPath(chatId, QDateTime::currentMSecsSinceEpoch(), extension);
    supabase::FileOptions options;
    options.contentType = contentType;
    auto upload = m_requests->bucket(mediaBucket()).uploadFile(path, localFile, options);
    co_await upload;
    const QJsonObject row{{u"chat_id"_s, chatId},
                          {u"sender_id"_s, self},
                          {u"content"_s, content},
                          {u"media_url"_s, path},
                          {u"media_type"_s, mediaTypeName(type)}};
    QString receiver;
    try {
        receiver = co_await insertMessage(row);
    } catch (...) {
        // The refused message leaves no object behind.
        auto remove = m_requests->bucket(mediaBucket()).remove(QStringList{path});
        // Started on its own because co_await is not allowed in a catch block. The rethrow then
        // hands the caller the insert's error, whatever becomes of the removal.
        spawn(std::move(remove), u"chat media cleanup"_s);
        throw;
    }
    co_await notifyReceiver(chatId, receiver, self);
}

const QString& ChatsApi::mediaBucket() {
    static const QString bucket = u"chat_media"_s;
    return bucket;
}

// Tells a path made by chatMediaPath() from a full URL by its prefix, so the two must change
// together.
bool ChatsApi::isChatMediaPath(const QString& mediaUrl) {
    return mediaUrl.startsWith(u"chat/"_s);
}

// Chat c, time 1700000000000 and extension "JPG" give "chat/c/1700000000000.jpg"; an empty
// extension leaves out the dot too.
QString ChatsApi::chatMediaPath(const QString& chatId, qint64 msecs, const QString& extension) {
    QString path = u"chat/"_s + chatId + u'/' + QString::number(msecs);
    if (!extension.isEmpty())
        path += u'.' + extension.toLower();
    return path;
}

// The link works for kSignedSeconds, after which a new one has to be asked for. Values that are
// not chat media paths are refused before a request is made.
QCoro::Task<QString> ChatsApi::signChatMedia(QString path) {
    if (!isChatMediaPath(path))
        throw UserFacingError(u"الملف غير موجود"_s);
    auto sign = m_requests->bucket(mediaBucket()).createSignedUrl(path, kSignedSeconds);
    const QString url = co_await sign;
    co_return url;
}

// Copies the reference and not the file: the new row names the same mediaUrl, so the original and
// the forwarded message share one stored object. A message without media stores null.
QCoro::Task<> ChatsApi::forwardMessageToChat(QString chatId, std::optional<QString> mediaUrl,
                                             MediaType type, QString content) {
    const QString self = requireMe(m_client);
    requireId(chatId);
    checkText(content);
    const QJsonObject row{{u"chat_id"_s, chatId},
                          {u"sender_id"_s, self},
                          {u"content"_s, content},
                          {u"media_url"_s, mediaUrl ? QJsonValue(*mediaUrl) : QJsonValue()},
                          {u"media_type"_s, mediaTypeName(type)}};
    const QString receiver = co_await insertMessage(row);
    co_await notifyReceiver(chatId, receiver, self);
}

QCoro::Task<> ChatsApi::editMessage(QString messageId, QString content) {
    const QString self = requireMe(m_client);
    requireId(messageId);
    checkText(content);
    // The edit time is the backend's.
    const QJsonObject change{{u"content"_s, content}};
    // The sender filter limits the change to the user's own messages, even when the id belongs to
    // somebody else's.
    auto update = m_requests->from(kMessagesTable)
                      .update(change)
                      .eq(u"id"_s, messageId)
                      .eq(u"sender_id"_s, self);
    co_await update;
}

// Keeps the row and replaces what it holds with a fixed notice, as plain text without media, so
// replies that quote the message still find it.
QCoro::Task<> ChatsApi::deleteMessageForAll(QString messageId) {
    const QString self = requireMe(m_client);
    requireId(messageId);
    const QJsonObject change{{u"content"_s, deletedMessageText()},
                             {u"media_type"_s, mediaTypeName(MediaType::Text)},
                             {u"media_url"_s, QJsonValue()}};
    // The trailing select makes the update return the rows it changed, which the check below
    // needs: an update that matches nothing is not an error in itself.
    auto update = m_requests->from(kMessagesTable)
                      .update(change)
                      .eq(u"id"_s, messageId)
                      .eq(u"sender_id"_s, self)
                      .select(u"id"_s);
    const auto answer = co_await update;
    // No row changed: not the caller's message, or one the caller no longer reads.
    if (answer.data.toArray().isEmpty())
        throw UserFacingError(u"تعذّر حذف الرسالة"_s);
}

QCoro::Task<> ChatsApi::markMessagesRead(QString chatId) {
    // Called only for its exception when signed out; the id is not passed on, since the RPC takes
    // the chat alone.
    requireMe(m_client);
    requireId(chatId);
    const supabase::RpcArguments args{{u"p_chat_id"_s, chatId}};
    auto call = m_requests->rpc(u"mark_chat_read"_s, args);
    co_await call;
}

// The quiet form of toggleMessageReactionOrThrow(). False can be the backend's answer or a
// failure, being signed out included, so callers that must tell them apart need the other one.
QCoro::Task<bool> ChatsApi::toggleMessageReaction(QString messageId, QString type) {
    try {
        co_return co_await toggleMessageReactionOrThrow(std::move(messageId), std::move(type));
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "toggle_message_reaction RPC error:" << ErrorUtils::errorText(e);
    }
    co_return false;
}

QCoro::Task<bool> ChatsApi::toggleMessageReactionOrThrow(QString messageId, QString type) {
    const QString self = requireMe(m_client);
    requireId(messageId);
    supabase::RpcArguments args;
    args.add(u"p_message_id"_s, messageId).add(u"p_user_id"_s, self).add(u"p_type"_s, type);
    auto call = m_requests->rpc(u"toggle_message_reaction"_s, args);
    const auto answer = co_await call;
    co_return answer.data.toBool();
}

// Reads one page of at most 200 reactions. The columns are renamed on the way, for example user_id
// to id and user_name to name. A malformed id or a failed call gives an empty list.
QCoro::Task<QList<QJsonObject>> ChatsApi::getMessageReactions(QString messageId) {
    QList<QJsonObject> out;
    if (!isValidId(messageId))
        co_return out;
    try {
        supabase::RpcArguments args;
        args.add(u"p_message_id"_s, messageId).add(u"p_limit"_s, 200).add(u"p_offset"_s, 0);
        auto call = m_requests->rpc(u"get_message_reactions"_s, args);
        const auto answer = co_await call;
        for (const auto& row : membersOf(answer.data)) {
            if (!row)
                continue;
            out.append(QJsonObject{{u"id"_s, row->text(u"user_id")},
                                   {u"name"_s, row->text(u"user_name", u"مستخدم"_s)},
                                   {u"avatar_url"_s, row->text(u"user_avatar")},
                                   {u"type"_s, row->text(u"type")},
                                   {u"reacted_at"_s, row->value(u"reacted_at")}});
        }
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "message reactions not read:" << ErrorUtils::errorText(e);
    }
    co_return out;
}

QCoro::Task<std::optional<QJsonObject>> ChatsApi::getChatTheme(QString chatId) {
    if (!isValidId(chatId))
        co_return std::nullopt;
    try {
        const supabase::RpcArguments args{{u"p_chat_id"_s, chatId}};
        auto call = m_requests->rpc(u"get_chat_theme"_s, args);
        const auto answer = co_await call;
        QJsonValue v = answer.data;
        // The theme may arrive as JSON text instead of an object; text that does not parse becomes
        // an empty object and counts as no theme just below.
        if (v.isString())
            v = QJsonDocument::fromJson(v.toString().toUtf8()).object();
        if (!v.isObject() || v.toObject().isEmpty())
            co_return std::nullopt;
        const QJsonObject o = v.toObject();
        // Accepts both shapes: {"theme": {...}} gives the inner object, and a bare {"bubbleSent":
        // ...} is returned as it is.
        if (o.value(u"theme"_s).isObject())
            co_return o.value(u"theme"_s).toObject();
        co_return o;
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "chat theme not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

// Reports a failure as false instead of throwing, so ChatThemeService::saveTheme() can go on to
// write the device's copy. The colours are checked there and not here.
QCoro::Task<bool> ChatsApi::upsertChatTheme(QString chatId, QJsonObject theme) {
    if (!isValidId(chatId))
        co_return false;
    try {
        supabase::RpcArguments args;
        args.add(u"p_chat_id"_s, chatId).add(u"p_theme"_s, theme);
        auto call = m_requests->rpc(u"upsert_chat_theme"_s, args);
        co_await call;
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "upsertChatTheme failed:" << ErrorUtils::errorText(e);
    }
    co_return false;
}

} // namespace halvio
