#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// One item of the notifications list: one row, or the rows of one kind on one target folded
// together (likes, comments, follows). Built by NotificationFeed from backend rows and by the
// tab from its cached copy.
class AppNotification {
public:
    QString id; // member ids joined by "|" for a folded item
    QString senderId;
    QString senderName;
    QString senderAvatar;
    bool senderIsNew = false;
    bool isVerified = false;
    bool isGoldVerified = false;
    QString type;
    std::optional<QString> refId;
    std::optional<QJsonObject> data;
    QDateTime createdAt;
    bool read = false;
    QStringList ids;        // newest first
    QStringList reactorIds; // distinct senders of a folded item, newest first

    int reactorCount() const;

    // The cached copy (twelve keys; the verification flags are not kept) and back. A member
    // that is no map gives none.
    QJsonObject toCacheMap() const;
    static std::optional<AppNotification> fromCacheMap(const QJsonValue& value,
                                                       const QDateTime& now);
};

} // namespace halvio
