/*
 * Turns one remembered search into a JSON object and back. Reading is lenient about value types
 * but refuses an entry without an id, a kind or a visible title, so the history can skip it.
 */
#include "app/search/search_history_entry.h"

#include <QDateTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // Seventeen digits keep distinct doubles distinct; a stored 42 still reads as "42".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    return {};
}

} // namespace

std::optional<SearchHistoryEntry> SearchHistoryEntry::fromMap(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject map = value.toObject();
    SearchHistoryEntry e;
    e.id = textOf(map.value(u"id"_s)).trimmed();
    e.type = textOf(map.value(u"type"_s)).trimmed();
    e.title = textOf(map.value(u"title"_s));
    if (e.id.isEmpty() || e.type.isEmpty() || e.title.trimmed().isEmpty())
        return std::nullopt;
    e.subtitle = textOf(map.value(u"subtitle"_s));
    const QJsonValue ref = map.value(u"ref_id"_s);
    if (!ref.isNull() && !ref.isUndefined()) {
        // A blank ref id counts as none, so a present refId is never empty after reading.
        const QString text = textOf(ref).trimmed();
        if (!text.isEmpty())
            e.refId = text;
    }
    const QJsonValue at = map.value(u"created_at_ms"_s);
    qint64 ms = 0;
    // The cast to an integer is undefined for infinity, hence the check.
    if (at.isDouble() && std::isfinite(at.toDouble()))
        ms = qint64(at.toDouble());
    else if (at.isString())
        ms = at.toString().trimmed().toLongLong();
    // An absent time, or one like "abc" that parses to 0, becomes now and sorts the entry to the
    // front.
    e.createdAtMs = ms < 1 ? QDateTime::currentMSecsSinceEpoch() : ms;
    return e;
}

QJsonObject SearchHistoryEntry::toMap() const {
    return {{u"id"_s, id},
            {u"type"_s, type},
            {u"title"_s, title},
            {u"subtitle"_s, subtitle},
            {u"ref_id"_s, refId ? QJsonValue(*refId) : QJsonValue(QJsonValue::Null)},
            {u"created_at_ms"_s, createdAtMs}};
}

} // namespace halvio
