#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace halvio::geocoder {

// One hit of the place-search service: its name as the picker shows it, and where it is (absent
// when the service gave no coordinate).
struct GeocodedPlace {
    QString name;
    std::optional<double> latitude;
    std::optional<double> longitude;

    // The hits of one "jsonv2" answer, in order. A hit that is not an object, whose "lat" or
    // "lon" is given but is no decimal number, or whose address fields are not texts is left
    // out. Named "locality, region, country" from its address, else its "display_name", else
    // `query`. None when the body is not a JSON array.
    static std::optional<QList<GeocodedPlace>> listFromJson(const QByteArray& body,
                                                            const QString& query);
};

} // namespace halvio::geocoder
