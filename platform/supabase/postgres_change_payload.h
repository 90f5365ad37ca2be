#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace halvio::supabase {

enum class PostgresChangeEvent { All, Insert, Update, Delete };

// Which row changes a channel binding listens to; `filter` is "column=op.value".
struct PostgresChangeFilter {
    PostgresChangeEvent event = PostgresChangeEvent::All;
    QString schema = QStringLiteral("public");
    QString table{};
    QString filter{};
};

// One row change as the app receives it: `newRecord`/`oldRecord` have their values
// converted by column type (booleans, numbers, JSON, arrays, ISO timestamps).
struct PostgresChangePayload {
    QString schema{};
    QString table{};
    QString commitTimestamp{};
    PostgresChangeEvent eventType = PostgresChangeEvent::All;
    QJsonObject newRecord{};
    QJsonObject oldRecord{};
    QJsonValue errors{};

    static PostgresChangePayload fromServer(const QJsonObject& data);
    QJsonObject toMap() const; // {schema, table, commit_timestamp, eventType, new, old, errors}
    // Converts one value of the given column type ("bool", "int8", "jsonb", "_text", …).
    static QJsonValue convertValue(const QString& type, const QJsonValue& value);
};

QString toString(PostgresChangeEvent event); // "*", "INSERT", "UPDATE", "DELETE"

} // namespace halvio::supabase
