/*
 * Reads typed values out of one JSON row. The readers first ask has, which treats a missing key
 * and a null alike, then check the kind of the value and go through refuse if it is wrong. The
 * time readers build on maybeText, so a time that is not text is refused there already.
 */
#include "app/marriage/marriage_row_reader.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

[[noreturn]] void refuse(const QString& key, const char* wanted) {
    throw std::invalid_argument(
        QString(u"marriage row: "_s + key + u" is not "_s + QString::fromLatin1(wanted))
            .toStdString());
}

} // namespace

bool MarriageRowReader::has(const QString& key) const {
    const QJsonValue v = m_row.value(key);
    return !v.isUndefined() && !v.isNull();
}

std::optional<QString> MarriageRowReader::maybeText(const QString& key) const {
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = m_row.value(key);
    if (!v.isString())
        refuse(key, "text");
    return v.toString();
}

// Missing and empty text look the same here; a caller that must tell them apart needs maybeText.
QString MarriageRowReader::text(const QString& key) const {
    return maybeText(key).value_or(QString());
}

qint64 MarriageRowReader::integer(const QString& key, qint64 fallback) const {
    if (!has(key))
        return fallback;
    const QJsonValue v = m_row.value(key);
    // toInteger gives 0 for a number with a fraction, so 2.5 is compared with 0 and refused, while
    // 3.0 passes as 3.
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        refuse(key, "a whole number");
    return v.toInteger();
}

bool MarriageRowReader::flag(const QString& key, bool fallback) const {
    if (!has(key))
        return fallback;
    const QJsonValue v = m_row.value(key);
    if (!v.isBool())
        refuse(key, "a flag");
    return v.toBool();
}

std::optional<QDateTime> MarriageRowReader::maybeTime(const QString& key) const {
    const auto textValue = maybeText(key);
    if (!textValue)
        return std::nullopt;
    // Without a zone the text is a local time, which is Qt's reading of such text too.
    const QDateTime at = QDateTime::fromString(*textValue, Qt::ISODateWithMs);
    if (!at.isValid())
        refuse(key, "an ISO-8601 time");
    return at;
}

QDateTime MarriageRowReader::time(const QString& key) const {
    const auto at = maybeTime(key);
    // Unlike the other readers this one has no default: a missing time refuses the row.
    if (!at)
        refuse(key, "present");
    return *at;
}

QMap<QString, QString> MarriageRowReader::textMap(const QString& key) const {
    QMap<QString, QString> out;
    if (!has(key))
        return out;
    const QJsonValue v = m_row.value(key);
    if (!v.isObject())
        refuse(key, "a map");
    const QJsonObject map = v.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it.value().isString())
            refuse(key, "a map of texts");
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

QString MarriageRowReader::canonicalId(const QString& text) {
    const QUuid id = QUuid::fromString(text.trimmed());
    return (id.isNull() ? QUuid() : id).toString(QUuid::WithoutBraces);
}

QString MarriageRowReader::timeText(const QDateTime& time) {
    if (!time.isValid())
        return {};
    // Local time is written without a zone so that maybeTime reads it back as local. Other times
    // are turned into UTC first: 12:00 at +03:00 becomes 09:00 with "Z".
    if (time.timeSpec() == Qt::LocalTime)
        return time.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace halvio
