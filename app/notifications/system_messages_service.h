#pragma once

#include "app/notifications/system_message.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Messages from the staff and their read state. Sending and deleting go through the backend's
// procedures, which only administrators and the official account may call; the backend also
// leaves the receivers' notifications and writes each new account's welcome message. No
// operation fails towards its caller: each logs and gives its fallback.
class SystemMessagesService : public QObject {
    Q_OBJECT
public:
    static inline const QString staffName = QStringLiteral("فريق هالفيو");

    explicit SystemMessagesService(supabase::SupabaseClient& client, QObject* parent = nullptr);

    // True when the message was stored.
    QCoro::Task<bool> sendSystemMessage(QString content, QString senderName,
                                        std::optional<QString> targetUserId, QString title,
                                        QString type, std::optional<QString> senderAvatar,
                                        std::optional<QJsonObject> metadata);
    QCoro::Task<bool> sendMessageToUser(QString content, QString title, QString type,
                                        QString userId);
    QCoro::Task<bool> sendAnnouncementToAll(QString content, QString title);

    // The signed-in user's messages with their read state, newest first.
    QCoro::Task<QList<SystemMessage>> getUserSystemMessages();
    QCoro::Task<int> getUnreadMessagesCount();
    QCoro::Task<bool> markMessageAsRead(QString messageId);
    QCoro::Task<bool> markAllMessagesAsRead();

    // Whether the signed-in user's profile is marked administrator; false on any failure.
    QCoro::Task<bool> isAdministrator();
    // Administration: every message (as far as the caller may read), counts by type, delete.
    QCoro::Task<QList<SystemMessage>> getAllSystemMessages();
    QCoro::Task<QHash<QString, int>> getMessagesStats();
    QCoro::Task<bool> deleteSystemMessage(QString id);

    // A signed address of an official update's media; none when it cannot be had.
    QCoro::Task<std::optional<QString>> createOfficialUpdateSignedUrl(QString bucket, QString path,
                                                                      int expiresIn);

    static QString _getShortContent(const QString& text);

Q_SIGNALS:
    // The signed-in user's unread count, after each send.
    void unreadCountChanged(int count);

private:
    QCoro::Task<> _emitUnreadCount();
    std::optional<QString> signedInUserId() const;

    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
