#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace halvio::geocoderservice {

// The fixed places the stand-in answers with, as "jsonv2" hits (coordinates as texts, the
// address parts the service names), among them the shapes a client must take apart: a city
// that is its own region, a village, a hit with only a display name and one with neither.
class PlaceTable {
public:
    // The hits whose name, display name or search words hold `query` (ignoring case), at most
    // `limit`, in table order.
    static QJsonArray search(const QString& query, int limit);
};

} // namespace halvio::geocoderservice
