#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// One group chat as stored in `groups_chat`.
class ChatGroup {
public:
    QString id;
    QString name;
    QString description;
    QString avatarUrl;
    QString ownerId;
    QString privacy = QStringLiteral("private");
    bool isDisabled = false;
    bool isArchived = false;
    std::optional<QDateTime> archivedAt;
    QString messagePermission = QStringLiteral("all");
    QString invitePermission = QStringLiteral("admins");
    bool showInSearch = true;
    bool allowExternalInviteLinks = true;
    QStringList joinQuestions;
    QDateTime createdAt;
    std::optional<QDateTime> lastActivityAt;

    // None for a row without a readable creation time (snake_case or camelCase).
    static std::optional<ChatGroup> fromMap(const QJsonObject& row);
    // The row, times in UTC; "is_active" is not written.
    QJsonObject toMap() const;
    QString toJson() const;

    bool isPublic() const { return privacy == QLatin1String("public"); }
};

} // namespace halvio
Q_DECLARE_METATYPE(halvio::ChatGroup)
