#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// The profile columns the group screens show of a member, requester or candidate.
class GroupProfile {
public:
    QString id;
    QString name;
    QString username;
    QString avatarUrl;
    bool isVerified = false;

    // None for a row without an id.
    static std::optional<GroupProfile> fromMap(const QJsonObject& row);
    // "name", else "username", else `fallback`.
    QString shownName(const QString& fallback) const;
};

} // namespace halvio
