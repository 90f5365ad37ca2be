/*
 * Turns one JSON row into a hashtag summary, rejecting the whole row when any part is unusable.
 */
#include "app/hashtags/hashtag_summary.h"

#include <QJsonValue>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

std::optional<qint64> wholeNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // JSON numbers arrive as doubles: 3.0 passes as 3, while 2.5 and -1 are refused.
    if (d < 0 || d != std::floor(d))
        return std::nullopt;
    return qint64(d);
}

} // namespace

std::optional<HashtagSummary> HashtagSummary::fromMap(const QJsonObject& row) {
    const QJsonValue name = row.value(u"hashtag_name"_s);
    const auto posts = wholeNumber(row.value(u"posts_count"_s));
    const auto followers = wholeNumber(row.value(u"followers_count"_s));
    // A blank name counts as missing, but an accepted name is kept untrimmed.
    if (!name.isString() || name.toString().trimmed().isEmpty() || !posts || !followers)
        return std::nullopt;
    return HashtagSummary{name.toString(), *posts, *followers};
}

} // namespace halvio
