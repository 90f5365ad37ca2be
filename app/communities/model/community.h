#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One community as a plain value: one field per column of `communities` plus the member count.
// Built once, never changed afterwards.
class Community {
public:
    QString id;
    QString ownerId;
    QString name;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<QString> coverUrl;
    std::optional<QString> avatarUrl;
    bool isPrivate = false;
    bool isArchived = false;
    bool isDisabled = false;
    QDateTime createdAt;
    int memberCount = 0;
    bool allowMemberPosts = true;
    bool requireApproval = false;
    bool allowComments = true;
    bool allowInvites = true;
    QString postPermission = QStringLiteral("members");
    QString joinType = QStringLiteral("open");

    // From a `communities` row or a map written by toMap. Throws std::invalid_argument when a
    // value has the wrong type or the creation time is missing or malformed.
    static Community fromMap(const QJsonObject& map);
    QJsonObject toMap() const;

    bool operator==(const Community&) const = default;
};

} // namespace halvio
