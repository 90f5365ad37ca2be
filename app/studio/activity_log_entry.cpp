/*
 * Turns one JSON row of the log into a typed entry. Plain text columns fall back to an empty
 * string, the target and the extra data stay unset when absent, and a row without a readable
 * creation time is refused, since ordering and paging depend on it.
 */
#include "app/studio/activity_log_entry.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString entryText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // A numeric id is accepted too: 42 becomes "42", and the cast drops any fraction.
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return {};
}

} // namespace

ActivityLogEntry ActivityLogEntry::fromMap(const QJsonObject& row) {
    ActivityLogEntry e;
    e.id = entryText(row.value(u"id"_s));
    e.userId = entryText(row.value(u"user_id"_s));
    e.type = entryText(row.value(u"type"_s));
    const QJsonValue target = row.value(u"target_id"_s);
    if (!target.isNull() && !target.isUndefined())
        e.targetId = entryText(target);
    const QJsonValue extra = row.value(u"extra_data"_s);
    if (extra.isObject())
        e.extraData = extra.toObject();
    const QDateTime at =
        QDateTime::fromString(row.value(u"created_at"_s).toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        throw std::invalid_argument("created_at is not a date");
    e.createdAt = at.toUTC();
    return e;
}

} // namespace halvio
