/*
 * Parses a follow command's JSON reply, refusing replies whose required fields have the wrong
 * type.
 */
#include "app/social_graph/follow_answer.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<FollowAnswer> FollowAnswer::fromMap(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject map = value.toObject();
    const QJsonValue success = map.value(u"success"_s);
    const QJsonValue message = map.value(u"message"_s);
    // Types are checked strictly: a success of 1 or "true" gives no answer. A missing status is
    // accepted and becomes an empty string.
    if (!success.isBool() || !message.isString())
        return std::nullopt;
    return FollowAnswer{success.toBool(), message.toString(), map.value(u"status"_s).toString()};
}

} // namespace halvio
