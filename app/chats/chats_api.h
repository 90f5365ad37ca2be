#pragma once

#include "app/chats/chat.h"
#include "app/chats/media_type.h"
#include "app/chats/message.h"
#include "platform/supabase/request_owner.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace halvio {

class NotificationsApi;
namespace supabase {
class SupabaseClient;
}

// The backend calls of direct chats. The backend decides who reads and writes what (members
// only, in their own name, within the receiver's blocks and message privacy); these calls pass
// its answers on, word its refusals, and read each list in a fixed number of requests.
class ChatsApi {
public:
    ChatsApi(supabase::SupabaseClient& client, NotificationsApi* notifications);

    // Longest text a message may carry, and a report's reason.
    static constexpr int kMaxMessageLength = 20000;
    static constexpr int kMaxReportReasonLength = 2000;
    static constexpr int kLiveMessages = 80;
    static constexpr int kOlderPage = 60;

    std::optional<QString> currentUserId() const;
    // Whether `id` is a well-formed chat or user id.
    static bool isValidId(const QString& id);

    // ---- Chat lists ----
    // The chats the caller is a member of, newest activity first (the official chat left out:
    // nobody but its account writes there); throws.
    QCoro::Task<QList<Chat>> fetchChats();
    // The chat with that user, made when the receiver lets the caller write; throws the
    // refusal as a UserFacingError.
    QCoro::Task<QString> getOrCreateChat(QString otherUserId);
    // Messages from others not yet read, over every chat the caller reads; 0 on failure.
    QCoro::Task<int> getUnreadChatsCount();
    // No-ops for the official chat. Throw.
    QCoro::Task<> archiveChat(QString chatId, bool archived);
    QCoro::Task<> deleteChatLocally(QString chatId);
    // Throws; a reason over the limit is refused before anything is sent.
    QCoro::Task<> reportChat(QString chatId, QString reason);
    // Replaces `pinnedChatIds`, then `mutedChatIds`, with the caller's rows; throws, a failed
    // second read leaving the pinned set already replaced.
    QCoro::Task<> loadPinnedMuted();
    Notifier<QSet<QString>> pinnedChatIds;
    Notifier<QSet<QString>> mutedChatIds;

    // ---- Messages ----
    // The newest `limit` messages, oldest first, with their replied-to messages, reaction
    // counts and the caller's reaction, in three requests whatever the number. Throws.
    QCoro::Task<QList<Message>> fetchMessages(QString chatId, int limit);
    // Up to 60 messages created before `before`, oldest first; empty on failure.
    QCoro::Task<QList<Message>> fetchMessagesBefore(QString chatId, QDateTime before);
    // Throw; the receiver is told after the message is stored. `messageId`, a UUID made by the
    // caller, is the row's id: a try again under the same id after a lost answer finds the
    // message stored and does not write it twice.
    QCoro::Task<> sendMessage(QString chatId, QString content, MediaType type);
    QCoro::Task<> sendMessageAs(QString messageId, QString chatId, QString content, MediaType type);
    QCoro::Task<> sendReply(QString chatId, QString content, QString replyToId,
                            QString messageId = {});
    // A picture, file or voice note: the local file goes into the chat's media, then the
    // message names it. Throws; nothing stays stored when the message is refused.
    QCoro::Task<> sendMessage(QString chatId, QString content, MediaType type, QString localFile);
    QCoro::Task<> forwardMessageToChat(QString chatId, std::optional<QString> mediaUrl,
                                       MediaType type, QString content = {});
    // Only the caller's own message changes. Throw.
    QCoro::Task<> editMessage(QString messageId, QString content);
    QCoro::Task<> deleteMessageForAll(QString messageId);
    // Marks what others sent the caller in the chat as read. Throws.
    QCoro::Task<> markMessagesRead(QString chatId);
    // Whether the caller's reaction of that kind exists afterwards; false on failure.
    QCoro::Task<bool> toggleMessageReaction(QString messageId, QString type);
    // The same, throwing the failure instead of answering false.
    QCoro::Task<bool> toggleMessageReactionOrThrow(QString messageId, QString type);
    // {"id", "name", "avatar_url", "type", "reacted_at"} per reaction; empty on failure.
    QCoro::Task<QList<QJsonObject>> getMessageReactions(QString messageId);
    // The caller's theme of the chat; none when there is none or on failure.
    QCoro::Task<std::optional<QJsonObject>> getChatTheme(QString chatId);
    // True when stored.
    QCoro::Task<bool> upsertChatTheme(QString chatId, QJsonObject theme);

    // The one account that writes in the official chat (a backend setting); none when unset
    // or unreadable.
    QCoro::Task<std::optional<QString>> fetchOfficialAccountId();

    // The caller's "show_online_status" and "privacy_messages"; none when unreadable.
    QCoro::Task<std::optional<QJsonObject>> fetchChatPrivacy();

    static const QString& deletedMessageText();

    // ---- Chat media ----
    // The largest file a message carries.
    static constexpr qint64 kMaxFileBytes = qint64(1000) * 1024 * 1024;
    static constexpr int kSignedSeconds = 3600;
    static const QString& mediaBucket();
    // Whether a message's media address names an object of the chat media (not a web address).
    static bool isChatMediaPath(const QString& mediaUrl);
    // The object name a new upload of the chat gets: "chat/<chat id>/<ms>.<ext>".
    static QString chatMediaPath(const QString& chatId, qint64 msecs, const QString& extension);
    // A signed address of a chat object, valid kSignedSeconds; throws when the caller may not
    // read it.
    QCoro::Task<QString> signChatMedia(QString path);

    supabase::SupabaseClient& client() const { return m_client; }

private:
    QCoro::Task<QString> insertMessage(QJsonObject row);
    QCoro::Task<> notifyReceiver(QString chatId, QString receiverId, QString senderId);
    QCoro::Task<QList<Message>> withRepliesAndReactions(QList<Message> messages);
    static void checkText(const QString& content);

    supabase::SupabaseClient& m_client;
    NotificationsApi* m_notifications;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
