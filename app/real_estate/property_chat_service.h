#pragma once

#include "app/real_estate/property_message.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The property chat between a listing's interested user (buyer) and its owner (seller), apart
// from the direct chats. The backend holds every rule: members alone read and write, the chat
// is made with its greeting in one step, no message goes across a block or into an ended chat,
// only the receiver marks read. Raising operations throw UserFacingError with their prefix.
class PropertyChatService {
public:
    explicit PropertyChatService(supabase::SupabaseClient& client);
    ~PropertyChatService();
    PropertyChatService(const PropertyChatService&) = delete;
    PropertyChatService& operator=(const PropertyChatService&) = delete;

    static QString greeting();

    // The chat of the signed-in user about the listing (the backend takes the seller from it).
    QCoro::Task<QString> createOrGetPropertyChat(QString propertyId, QString sellerId);
    // Oldest first; empty on any failure.
    QCoro::Task<QList<PropertyMessage>> getChatMessages(QString chatId);
    QCoro::Task<PropertyMessage> sendMessage(QString chatId, QString text);
    // Never raises.
    QCoro::Task<> markMessagesAsRead(QString chatId);
    QCoro::Task<> endChat(QString chatId);
    // Every change of the chat's messages arrives as the whole list, oldest first, until
    // `context` goes.
    void listenToMessages(const QString& chatId, QObject* context,
                          std::function<void(QList<PropertyMessage>)> onList);

    QString currentUserId() const;

private:
    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
