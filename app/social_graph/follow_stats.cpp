/*
 * Reads three snake_case counters from a JSON object into FollowStats, positionally, in the
 * members' declared order.
 */
#include "app/social_graph/follow_stats.h"

#include "app/core/json_row.h"

namespace halvio {

FollowStats FollowStats::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    return {row.integer(u"followers_count"), row.integer(u"following_count"),
            row.integer(u"pending_requests_count")};
}

} // namespace halvio
