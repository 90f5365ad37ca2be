/*
 * Reads the values of one JSON object as typed C++ values. Each reader looks its key up, gives the
 * fallback when present() finds nothing there, checks the kind and otherwise leaves through
 * refuse(), which throws. text() and time() build on maybeText() and maybeTime(), so they refuse
 * the same values. The two static helpers go the other way and prepare values for writing.
 */
#include "app/charity_jobs/jobs/strict_row.h"

#include "app/core/account_state.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

namespace {

bool present(const QJsonValue& v) {
    return !v.isUndefined() && !v.isNull();
}

// Whether an ISO text carries a zone designator or an offset after its time.
bool hasZone(const QString& text) {
    const qsizetype t = text.indexOf(u'T') >= 0 ? text.indexOf(u'T') : text.indexOf(u' ');
    if (t < 0)
        return false;
    // Only the part after the separator is searched, since the hyphens of the date would pass for
    // a negative offset. "2024-05-01T10:00-03:00" is judged by "10:00-03:00" and has a zone;
    // "2024-05-01" has no time part and has none.
    const QStringView time = QStringView(text).mid(t + 1);
    return time.endsWith(u'Z') || time.endsWith(u'z') || time.contains(u'+') || time.contains(u'-');
}

} // namespace

void StrictRow::refuse(const QString& key, const char* wanted) const {
    throw RowError(QStringLiteral("%1 is not %2").arg(key, QLatin1String(wanted)).toStdString());
}

bool StrictRow::has(const QString& key) const {
    return present(m_row.value(key));
}

std::optional<QString> StrictRow::maybeText(const QString& key) const {
    const QJsonValue v = m_row.value(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isString())
        refuse(key, "text");
    return v.toString();
}

QString StrictRow::text(const QString& key, const QString& fallback) const {
    return maybeText(key).value_or(fallback);
}

qint64 StrictRow::integer(const QString& key, qint64 fallback) const {
    const QJsonValue v = m_row.value(key);
    if (!present(v))
        return fallback;
    // Qt's JSON keeps no trace of how a number was written (3.0 reads as 3): a fraction is
    // what tells a real from a whole number here.
    if (!v.isDouble())
        refuse(key, "an integer");
    const double d = v.toDouble();
    // 3.5 fails the trunc test. The 9.0e15 bound lies just below 2^53, up to which a double holds
    // whole numbers exactly, so the cast below loses nothing.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        refuse(key, "an integer");
    return qint64(d);
}

std::optional<double> StrictRow::maybeReal(const QString& key) const {
    const QJsonValue v = m_row.value(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        refuse(key, "a number");
    return v.toDouble();
}

bool StrictRow::flag(const QString& key, bool fallback) const {
    const QJsonValue v = m_row.value(key);
    if (!present(v))
        return fallback;
    if (!v.isBool())
        refuse(key, "a boolean");
    return v.toBool();
}

QStringList StrictRow::textList(const QString& key, const QStringList& fallback) const {
    const QJsonValue v = m_row.value(key);
    if (!present(v))
        return fallback;
    if (!v.isArray())
        refuse(key, "a list");
    QStringList out;
    for (const QJsonValue& member : v.toArray()) {
        // One member of another kind refuses the whole list; it is not skipped.
        if (!member.isString())
            refuse(key, "a list of texts");
        out.append(member.toString());
    }
    return out;
}

std::optional<QDateTime> StrictRow::maybeTime(const QString& key) const {
    const QJsonValue v = m_row.value(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isString())
        refuse(key, "a time");
    const QDateTime t = AccountState::parseTime(v);
    if (!t.isValid())
        refuse(key, "a time");
    if (hasZone(v.toString().trimmed()))
        return t.toUTC();
    QDateTime local = t;
    // This changes only how the clock reading is understood: 10:00 stays 10:00, now as local time.
    local.setTimeSpec(Qt::LocalTime);
    return local;
}

QDateTime StrictRow::time(const QString& key) const {
    // Two reads of an absent key can differ, as the fallback is the clock at the moment of the
    // call.
    return maybeTime(key).value_or(QDateTime::currentDateTime());
}

QList<QJsonObject> StrictRow::maps(const QString& key) const {
    const QJsonValue v = m_row.value(key);
    QList<QJsonObject> out;
    if (!present(v))
        return out;
    if (!v.isArray())
        refuse(key, "a list");
    for (const QJsonValue& member : v.toArray()) {
        if (!member.isObject())
            refuse(key, "a list of maps");
        out.append(member.toObject());
    }
    return out;
}

QString StrictRow::timeText(const QDateTime& time) {
    if (time.timeSpec() == Qt::LocalTime)
        return time.toString(Qt::ISODateWithMs);
    // A time with an offset is moved to UTC first: 10:00 at +03:00 is written as 07:00 with a "Z",
    // which maybeTime() reads as the same instant.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonValue StrictRow::optionalText(const std::optional<QString>& text) {
    // The null is written out, and present() treats it like an absent key when the row is read
    // again.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace halvio::jobs
