/*
 * Turns the backend's answer into the owner's counters, unwrapping a list around the object first.
 * An empty list is not unwrapped, fails the object check and gives zeros, just as null or a plain
 * number does.
 */
#include "app/profiles/profile_visitor_stats.h"

#include "app/core/json_row.h"

#include <QJsonArray>
#include <QJsonObject>

namespace halvio {

ProfileVisitorStats ProfileVisitorStats::fromMap(const QJsonValue& value) {
    // A set-returning form answers a list of one object.
    const QJsonValue object =
        value.isArray() && !value.toArray().isEmpty() ? value.toArray().first() : value;
    ProfileVisitorStats stats;
    if (!object.isObject())
        return stats;
    const JsonRow row(object.toObject());
    stats.totalVisitors = row.integer(u"total_visitors");
    stats.totalVisits = row.integer(u"total_visits");
    stats.todayVisitors = row.integer(u"today_visitors");
    stats.weekVisitors = row.integer(u"week_visitors");
    return stats;
}

} // namespace halvio
