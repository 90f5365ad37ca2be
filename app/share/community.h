#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio {

// One community as the share pickers list it.
struct Community {
    QString id;
    QString name;
    QString avatarUrl; // empty when none
    int memberCount = 0;

    // The member count is the `count` of the first entry of `members` when that is a
    // non-empty list, else `members_count`, else 0.
    static Community fromMap(const QJsonObject& map);
};

} // namespace halvio
