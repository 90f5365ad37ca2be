#pragma once

#include "app/marriage/marriage_chat.h"
#include "app/marriage/marriage_message.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The marriage chat: the signed-in user's active chats with the other member's name and photo,
// one chat's newest messages, sending, read marks and ending. Chats are made by the backend
// only, on acceptance or through openChatForRequest; its rules decide membership.
class MarriageChatService {
public:
    static constexpr int kMessagesShown = 50;

    explicit MarriageChatService(supabase::SupabaseClient& client);
    MarriageChatService(const MarriageChatService& shared, QObject* owner);
    std::unique_ptr<MarriageChatService> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    // Active chats, newest message first: one read for the chats, one for the members'
    // profiles. Never fails (empty).
    QCoro::Task<QList<MarriageChat>> getUserChats();
    // One chat of the reader's, ended or not; none otherwise.
    QCoro::Task<std::optional<MarriageChat>> getChat(QString chatId);
    // The newest 50 messages that are not deleted, oldest first; empty for a non-member.
    QCoro::Task<QList<MarriageMessage>> getChatMessages(QString chatId);
    // The stored message. Ended chats and non-members are refused.
    QCoro::Task<MarriageMessage> sendMessage(QString chatId, QString text);
    // The other member's unread messages become read; failures are swallowed.
    QCoro::Task<> markMessagesAsRead(QString chatId);
    QCoro::Task<> endChat(QString chatId);
    // The chat of an accepted request (made when missing, kept when ended), with the other
    // member's name and photo; none when the request is not an accepted one of the reader's.
    QCoro::Task<std::optional<MarriageChat>> openChatForRequest(QString requestId);

    // Names ("مستخدم" when unknown) and photos of users, by id, in one read.
    struct Member {
        QString name;
        std::optional<QString> avatar;
    };
    QCoro::Task<QHash<QString, Member>> _getOtherUserProfiles(QStringList userIds);

private:
    QCoro::Task<MarriageChat> withOtherMember(MarriageChat chat);

    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests;
};

} // namespace halvio
