#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One message from the staff: to every user (no target) or to one user, with the signed-in
// user's read state and, for an official update, the media in `metadata`.
class SystemMessage {
public:
    QString id;
    QString title;
    QString content;
    QString senderName;
    QString senderAvatar;
    std::optional<QString> targetUserId;
    QDateTime createdAt;
    bool isRead = false;
    QString type; // welcome, announcement, update, general
    std::optional<QJsonObject> metadata;

    static SystemMessage fromJson(const QJsonObject& map,
                                  const QDateTime& now = QDateTime::currentDateTimeUtc());
    QJsonObject toJson() const;
};

} // namespace halvio
