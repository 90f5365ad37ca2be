#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One direct conversation as a chat list shows it.
class Chat {
public:
    QString id;
    QString otherUserId; // empty when the row does not tell (the official chat)
    QString name;
    QString avatarUrl;
    bool isVerified = false;
    QString lastMessage;
    std::optional<QDateTime> lastMessageAt;
    int unreadCount = 0;
    bool lastMessageIsMine = false;
    bool lastMessageRead = false;
    bool isOfficial = false;

    // The fixed id of the official chat.
    static const QString& officialChatId();
    // Its name when the row has none of its own.
    static const QString& officialChatName();
    // The name of a user whose profile names nobody.
    static const QString& namelessUserName();
    // Whether a `chats` row is the official chat: the fixed id, or a system row of a broadcast,
    // system or official type.
    static bool isOfficialRow(const QJsonObject& row);
};

} // namespace halvio
