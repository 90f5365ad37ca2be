#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// A listing row read by its declared kinds: absent or null takes the default, a value of
// another kind (a fraction where a whole number belongs, a number where a text does) refuses the
// whole row with std::invalid_argument, so a malformed row is skipped rather than misread.
class StrictRow {
public:
    explicit StrictRow(const QJsonObject& map)
        : m_map(map) {}

    QString text(const QString& key, const QString& fallback = {}) const;
    std::optional<QString> maybeText(const QString& key) const;
    int integer(const QString& key, int fallback) const;
    double real(const QString& key, double fallback) const;
    std::optional<double> maybeReal(const QString& key) const;
    bool flag(const QString& key, bool fallback) const;
    QStringList texts(const QString& key) const;
    // Required ISO-8601 text.
    QDateTime time(const QString& key) const;

private:
    [[noreturn]] static void refuse(const QString& key);
    QJsonObject m_map;
};

} // namespace halvio
