/*
 * Reads single fields out of a JSON listing row and throws when a value has the wrong kind. Most
 * readers follow one path: look the key up, return the fallback or an empty result when it is
 * absent, check the kind, then convert. text and real lean on their optional counterparts for
 * this. time differs in having no default.
 */
#include "app/real_estate/strict_row.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace halvio {

namespace {

// Looking up a missing key yields an undefined value, a stored null yields null; both count as not
// given.
bool absent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

// A number with no fraction: the JSON reader keeps no difference between "2" and "2.0", and
// reading either as 2 loses nothing; 2.5 is no count.
bool isWholeNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The finite test is needed because infinity equals its own floor and would otherwise pass as
    // whole.
    return std::isfinite(d) && std::floor(d) == d;
}

} // namespace

void StrictRow::refuse(const QString& key) {
    throw std::invalid_argument("listing row: bad value for " + key.toStdString());
}

QString StrictRow::text(const QString& key, const QString& fallback) const {
    return maybeText(key).value_or(fallback);
}

std::optional<QString> StrictRow::maybeText(const QString& key) const {
    const QJsonValue v = m_map.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isString())
        refuse(key);
    return v.toString();
}

int StrictRow::integer(const QString& key, int fallback) const {
    const QJsonValue v = m_map.value(key);
    if (absent(v))
        return fallback;
    if (!isWholeNumber(v))
        refuse(key);
    // Held in 64 bits until the range is checked, so 3000000000 is refused instead of being
    // narrowed to some other int.
    const qint64 n = v.toInteger();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        refuse(key);
    return int(n);
}

double StrictRow::real(const QString& key, double fallback) const {
    return maybeReal(key).value_or(fallback);
}

std::optional<double> StrictRow::maybeReal(const QString& key) const {
    const QJsonValue v = m_map.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        refuse(key);
    return v.toDouble();
}

bool StrictRow::flag(const QString& key, bool fallback) const {
    const QJsonValue v = m_map.value(key);
    if (absent(v))
        return fallback;
    if (!v.isBool())
        refuse(key);
    return v.toBool();
}

QStringList StrictRow::texts(const QString& key) const {
    const QJsonValue v = m_map.value(key);
    if (absent(v))
        return {};
    if (!v.isArray())
        refuse(key);
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        // One item of another kind refuses the whole list: ["a", 3] throws and does not give
        // ["a"]. An empty array gives an empty list, like an absent key.
        if (!item.isString())
            refuse(key);
        out.append(item.toString());
    }
    return out;
}

QDateTime StrictRow::time(const QString& key) const {
    const QJsonValue v = m_map.value(key);
    // A missing or null value is not a string either, so it is refused here too.
    if (!v.isString())
        refuse(key);
    // The form with milliseconds is tried first, then the plain ISO form; text that fits neither
    // refuses the row.
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (!t.isValid())
        refuse(key);
    return t;
}

} // namespace halvio
