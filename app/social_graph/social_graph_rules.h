#pragma once

#include <QDateTime>
#include <QString>

// Pure texts of the social-graph screens, computed against a given "now".
namespace halvio::social_graph_rules {

// "الآن", "منذ N دقيقة", "منذ N ساعة", "منذ N يوم", "منذ N أسبوع"; empty for none or unreadable.
QString relativeTime(const QString& iso, const QDateTime& now);

// The directory's join line: "انضم اليوم", "انضم أمس", "انضم منذ ٣ أيام", or the full date
// with weekday and month names, in Eastern Arabic digits.
QString joinDate(const QString& iso, const QDateTime& now);

// The count of a badge: the number up to 99, "99+" above, nothing at 0.
QString badgeCount(int count);

// A user search typed by someone, as a pattern that matches it literally anywhere.
QString containsPattern(const QString& query);

} // namespace halvio::social_graph_rules
