#pragma once

#include "app/chats/media_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

// One message of a direct chat, as read from a `messages` row, made on the device while it is
// being sent (a pending copy, id "local_…"), or read back from the chat's local copy.
class Message {
public:
    QString id;
    QString chatId;
    QString senderId;
    QString content;
    MediaType type = MediaType::Text;
    std::optional<QString> mediaUrl;
    QDateTime createdAt;
    std::optional<QDateTime> readAt;
    std::optional<QString> replyToId;
    // The answered message, without its own reply and reactions; set when it was read.
    std::shared_ptr<const Message> replyTo;
    QMap<QString, int> reactionCounts;
    std::optional<QString> currentUserReaction;
    std::optional<QDateTime> editedAt;

    // A `messages` row; none when chat_id, sender_id or created_at is missing or unreadable.
    static std::optional<Message> fromRow(const QJsonObject& row);
    // The local copy's form and its reading (the screen's chat id fills a missing one); none
    // when an element cannot be read.
    QJsonObject toCacheMap() const;
    static std::optional<Message> fromCacheMap(const QJsonObject& map, const QString& chatId);

    static QString pendingIdPrefix();
    bool isPending() const { return id.startsWith(pendingIdPrefix()); }
    // Whether a stored copy differs from this one in what a bubble shows.
    bool showsDifferentlyFrom(const Message& other) const;
};

} // namespace halvio
