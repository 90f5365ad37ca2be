/*
 * Reads the signed-in user's chats from the backend and forwards media into one of them. Listing
 * takes two requests, the chat rows and then the profiles of the other members, which are joined
 * here into summaries. Forwarding inserts a message row and uses the receiver the backend returns
 * to send a notice. Both operations need a session with a user id, but they report failure
 * differently: listing returns no value, forwarding throws.
 */
#include "app/media/backend_chat_directory.h"

#include "app/notifications/notifications_api.h"
#include "platform/supabase/supabase_client.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcChatDirectory, "halvio.media.chats")

const QString kChatsTable = u"chats"_s;
const QString kMessagesTable = u"messages"_s;
const QString kProfilesTable = u"profiles"_s;
// The dialog shows one screenful; older chats are reached in the chats area.
constexpr int kChatLimit = 100;
} // namespace

// Only a reference to the client is kept, so the client must outlive this object.
BackendChatDirectory::BackendChatDirectory(supabase::SupabaseClient& client)
    : m_client(client) {}

// There is no default case, so a compiler that checks enum switches can point out a new media type
// left without a name. File leaves the switch and shares the final return.
QString BackendChatDirectory::mediaTypeName(ChatMediaType type) {
    switch (type) {
    case ChatMediaType::Image:
        return u"image"_s;
    case ChatMediaType::Video:
        return u"video"_s;
    case ChatMediaType::Audio:
        return u"audio"_s;
    case ChatMediaType::File:
        break;
    }
    return u"file"_s;
}

// An empty list means the read worked and found no chats; no value means there was no session or a
// request threw. Callers can rely on that difference.
QCoro::Task<std::optional<QList<ChatSummary>>> BackendChatDirectory::fetchChats() {
    const auto session = m_client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        co_return std::nullopt;
    const QString me = session->user.id;
    try {
        // Chats without a last message time go to the end. PostgreSQL puts nulls first in a
        // descending order, where they could use up the row limit ahead of recent chats.
        const supabase::OrderOptions newest{.ascending = false, .nullsFirst = false};
        auto chatsQuery = m_requests->from(kChatsTable)
                              .select(u"id,user1,user2,last_message,last_message_time"_s)
                              .order(u"last_message_time"_s, newest)
                              .limit(kChatLimit);
        const auto chatsAnswer = co_await chatsQuery;
        const QJsonArray rows = chatsAnswer.data.toArray();
        // Runs parallel to the rows: entry i is the other member of row i. Each row must add
        // exactly one entry, even an empty one, or the lookup by index below would give chats the
        // wrong names.
        QJsonArray others;
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            const QString user1 = row.value(u"user1"_s).toString();
            // The user may stand in either column: with user1 = A and user2 = B, reader A gets B
            // and reader B gets A.
            others.append(user1 == me ? row.value(u"user2"_s).toString() : user1);
        }
        QHash<QString, QJsonObject> people;
        // Without chats there is nobody to look up, so the second request is skipped.
        if (!others.isEmpty()) {
            auto peopleQuery = m_requests->from(kProfilesTable)
                                   .select(u"id,name,username,avatar_url"_s)
                                   .in(u"id"_s, others);
            const auto peopleAnswer = co_await peopleQuery;
            for (const QJsonValue& value : peopleAnswer.data.toArray()) {
                const QJsonObject person = value.toObject();
                people.insert(person.value(u"id"_s).toString(), person);
            }
        }
        QList<ChatSummary> chats;
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows.at(i).toObject();
            // A profile that did not come back yields an empty object, so the chat is still
            // listed, with the fallback name and no picture.
            const QJsonObject person = people.value(others.at(i).toString());
            ChatSummary chat;
            chat.id = row.value(u"id"_s).toString();
            // The name falls back in steps: the trimmed name, then the username, then a general
            // word for a user. A name of spaces alone counts as empty thanks to the trimming.
            chat.name = person.value(u"name"_s).toString().trimmed();
            if (chat.name.isEmpty())
                chat.name = person.value(u"username"_s).toString();
            if (chat.name.isEmpty())
                chat.name = u"مستخدم"_s;
            chat.avatarUrl = person.value(u"avatar_url"_s).toString();
            chat.lastMessage = row.value(u"last_message"_s).toString();
            // A chat without an id could not be forwarded to, so it is left out. Skipping it only
            // here keeps the indexes of both arrays aligned.
            if (!chat.id.isEmpty())
                chats.append(chat);
        }
        co_return chats;
    } catch (const std::exception& e) {
        qCDebug(lcChatDirectory) << "chats not read:" << e.what();
    }
    co_return std::nullopt;
}

// The strings are taken by value because they are used after a suspension, when a caller's
// temporaries may already be gone.
QCoro::Task<> BackendChatDirectory::forwardMessageToChat(QString chatId, QString mediaUrl,
                                                         ChatMediaType type) {
    const auto session = m_client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    const QString me = session->user.id;
    const QJsonObject row{{u"chat_id"_s, chatId},
                          {u"sender_id"_s, me},
                          {u"content"_s, QString()},
                          {u"media_url"_s, mediaUrl},
                          {u"media_type"_s, mediaTypeName(type)}};
    // The backend names the receiver (the chat's other member) and refuses a chat that is not ours.
    auto insert = m_requests->from(kMessagesTable).insert(row).select(u"receiver_id"_s).single();
    const auto answer = co_await insert;
    const QString receiver = answer.data.toObject().value(u"receiver_id"_s).toString();
    // The message is already stored at this point; an unknown receiver only means that no notice
    // is sent.
    if (receiver.isEmpty())
        co_return;
    NotificationsApi notices(m_client);
    co_await notices.notifyNewMessage(chatId, receiver, me);
}

} // namespace halvio
