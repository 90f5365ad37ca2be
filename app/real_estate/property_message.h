#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One text of a property chat (a `property_messages` row).
struct PropertyMessage {
    QString id;
    QString chatId;
    QString senderId;
    QString content;
    bool isRead = false;
    QDateTime createdAt;

    // None for a row without id or time.
    static std::optional<PropertyMessage> fromMap(const QJsonObject& map);
};

} // namespace halvio
