/*
 * Builds a community from a backend row that may carry its member count in either of two shapes.
 */
#include "app/share/community.h"

#include "app/core/json_row.h"

#include <QJsonArray>

namespace halvio {

Community Community::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    Community c{row.text(u"id"), row.text(u"name"), row.text(u"avatar_url"), 0};
    // With `members` as [{"count": 12}] the result is 12, whatever `members_count` says.
    const QJsonArray members = row.array(u"members");
    if (!members.isEmpty())
        c.memberCount = int(JsonRow(members.first().toObject()).integer(u"count"));
    else
        c.memberCount = int(row.integer(u"members_count"));
    return c;
}

} // namespace halvio
