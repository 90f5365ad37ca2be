/*
 * Converts a place between a JSON row and the struct, keeping absent values as empty optionals in
 * both directions.
 */
#include "app/places/place_result.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Accepts a JSON number or numeric text, so " 24.5 " gives 24.5; null, empty or non-numeric text
// gives no value rather than 0, which is a real coordinate.
std::optional<double> degrees(const JsonRow& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double parsed = v.toString().trimmed().toDouble(&ok);
    return v.isString() && ok ? std::optional(parsed) : std::nullopt;
}

} // namespace

PlaceResult PlaceResult::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    PlaceResult p;
    // A numeric id becomes text, 42 turning into "42"; other types leave the place without an id,
    // so isStored() is false.
    if (const QJsonValue id = row.value(u"id"_s); id.isString() || id.isDouble())
        p.id = id.isString() ? id.toString() : QString::number(id.toInteger());
    p.name = row.text(u"name"_s);
    p.latitude = degrees(row, u"latitude"_s);
    p.longitude = degrees(row, u"longitude"_s);
    p.createdAt = row.maybeText(u"created_at"_s);
    p.source = row.text(u"source"_s);
    return p;
}

QJsonObject PlaceResult::toMap() const {
    QJsonObject m{{u"name"_s, name}};
    if (id)
        m.insert(u"id"_s, *id);
    if (latitude)
        m.insert(u"latitude"_s, *latitude);
    if (longitude)
        m.insert(u"longitude"_s, *longitude);
    if (createdAt)
        m.insert(u"created_at"_s, *createdAt);
    if (!source.isEmpty())
        m.insert(u"source"_s, source);
    return m;
}

} // namespace halvio
