#pragma once

#include "app/groups/group_profile.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvio {

// One row of `group_members` with its profile, and the end of the member's active mute.
class GroupMember {
public:
    QString id;
    QString groupId;
    QString userId;
    QString role = QStringLiteral("member"); // "owner", "admin", "member"
    QDateTime joinedAt;
    std::optional<GroupProfile> profile;
    std::optional<QDateTime> mutedUntil;

    // The profile's name, else its user name, else the user id.
    QString shownName() const { return profile ? profile->shownName(userId) : userId; }
};

} // namespace halvio
