/*
 * Converts a listing photo between its JSON row and the struct, using the same six keys in both
 * directions.
 */
#include "app/real_estate/property_image.h"

#include "app/real_estate/strict_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

// A missing order falls back to 0 and a missing main flag to false.
PropertyImage PropertyImage::fromJson(const QJsonObject& map) {
    const StrictRow row(map);
    PropertyImage image;
    image.id = row.text(u"id"_s);
    image.propertyId = row.text(u"property_id"_s);
    image.imageUrl = row.text(u"image_url"_s);
    image.imageOrder = row.integer(u"image_order"_s, 0);
    image.isMain = row.flag(u"is_main"_s, false);
    image.createdAt = row.time(u"created_at"_s);
    return image;
}

// Times go out in UTC, so 15:00 at +03:00 is written as 12:00:00.000Z.
QJsonObject PropertyImage::toJson() const {
    return {{u"id"_s, id},
            {u"property_id"_s, propertyId},
            {u"image_url"_s, imageUrl},
            {u"image_order"_s, imageOrder},
            {u"is_main"_s, isMain},
            {u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)}};
}

} // namespace halvio
