#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace halvio {

// One photo of a listing (a `property_images` row).
struct PropertyImage {
    QString id;
    QString propertyId;
    QString imageUrl; // public address
    int imageOrder = 0;
    bool isMain = false;
    QDateTime createdAt;

    // Throws std::invalid_argument for a value of the wrong kind or a missing time.
    static PropertyImage fromJson(const QJsonObject& map);
    QJsonObject toJson() const;
};

} // namespace halvio
