#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace halvio {

// The strict reader of the marriage rows: a missing or null value takes the field's default,
// a value of another kind refuses the whole row (std::invalid_argument), so a number never
// passes for a name or a text for a flag.
class MarriageRowReader {
public:
    explicit MarriageRowReader(const QJsonObject& row)
        : m_row(row) {}

    bool has(const QString& key) const;
    QString text(const QString& key) const;
    std::optional<QString> maybeText(const QString& key) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    bool flag(const QString& key, bool fallback) const;
    // ISO-8601 text; a time without a zone is a local time.
    QDateTime time(const QString& key) const;
    std::optional<QDateTime> maybeTime(const QString& key) const;
    // A map whose every value is text.
    QMap<QString, QString> textMap(const QString& key) const;

    // An id in its canonical form for a filter; text that is no id becomes the nil id, which
    // matches nothing.
    static QString canonicalId(const QString& text);

    // The ISO-8601 text the records write: milliseconds, "Z" for UTC, no zone for local time.
    static QString timeText(const QDateTime& time);

private:
    QJsonObject m_row;
};

} // namespace halvio
