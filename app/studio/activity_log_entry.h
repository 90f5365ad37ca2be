#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One row of the signed-in user's activity log.
struct ActivityLogEntry {
    QString id;
    QString userId;
    QString type;
    std::optional<QString> targetId;
    // Null unless the row's extra data is an object.
    std::optional<QJsonObject> extraData;
    QDateTime createdAt; // UTC

    // Throws std::invalid_argument when `created_at` is not a date.
    static ActivityLogEntry fromMap(const QJsonObject& row);
};

} // namespace halvio
