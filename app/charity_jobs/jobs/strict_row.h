#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace halvio::jobs {

// A refused row: a present value of the wrong kind.
class RowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A backend row read strictly: an absent key and a null read alike (the fallback), while a
// present value of another kind refuses the whole row (RowError). Times without a zone are local
// times, those with one are UTC.
class StrictRow {
public:
    explicit StrictRow(const QJsonObject& row)
        : m_row(row) {}

    bool has(const QString& key) const;
    QString text(const QString& key, const QString& fallback = {}) const;
    std::optional<QString> maybeText(const QString& key) const;
    // Whole numbers only: 3.0 is a real and is refused.
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    std::optional<double> maybeReal(const QString& key) const;
    bool flag(const QString& key, bool fallback) const;
    QStringList textList(const QString& key, const QStringList& fallback) const;
    QDateTime time(const QString& key) const; // now when absent
    std::optional<QDateTime> maybeTime(const QString& key) const;
    // The members of a list of maps; an empty list when absent.
    QList<QJsonObject> maps(const QString& key) const;

    // ISO-8601: "Z" for a UTC time, no zone for a local one.
    static QString timeText(const QDateTime& time);
    static QJsonValue optionalText(const std::optional<QString>& text);

private:
    [[noreturn]] void refuse(const QString& key, const char* wanted) const;
    QJsonObject m_row;
};

} // namespace halvio::jobs
