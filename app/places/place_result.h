#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One hit of a place search: a stored place (with its id and time) or an outside one, which
// has no id until createLocation stores it.
struct PlaceResult {
    std::optional<QString> id;
    QString name;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> createdAt;
    // "nominatim" for an outside hit, empty for a stored place.
    QString source;

    bool isStored() const { return id.has_value(); }

    // A `locations` row: id as text, name (empty when absent), the coordinates and created_at.
    static PlaceResult fromMap(const QJsonObject& row);
    // The keys the callers read: "id", "name", "latitude", "longitude", and "created_at" or
    // "source".
    QJsonObject toMap() const;
};

} // namespace halvio
