#pragma once

#include "app/groups/group_profile.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace halvio {

// A pending request to join a group, with the requester's profile (none when there is none).
class GroupJoinRequest {
public:
    QString id;
    QString groupId;
    QString requesterId;
    // Question and answer, in stored order.
    QList<QPair<QString, QString>> answers;
    QString status;
    QString createdAt; // as stored
    std::optional<GroupProfile> profile;
};

} // namespace halvio
