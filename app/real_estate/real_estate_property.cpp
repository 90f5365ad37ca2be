/*
 * Turns a listing row into a RealEstateProperty and back, and derives from it the texts and ages
 * that screens show. Reading is strict: fromJson takes its columns through StrictRow, and one
 * value of the wrong kind refuses the whole row instead of leaving a half-filled listing. toJson
 * writes the same column names, so a cached row goes back through the same reader. The display
 * methods change nothing and work from the listing's own fields; the age methods also take the
 * current time as an argument.
 */
#include "app/real_estate/real_estate_property.h"

#include "app/real_estate/real_estate_errors.h"
#include "app/real_estate/strict_row.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

using real_estate::orNull;

namespace {

// Converted to UTC first, so the text ends in Z whatever zone the value was in.
QString isoTime(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// To the nearest whole number, a half going up.
QString whole(double v) {
    // Taking the floor settles halves upward: 2.5 gives 3 and 2.4 gives 2. Format 'f' with no
    // decimals keeps large values out of exponent form.
    return QString::number(std::floor(v + 0.5), 'f', 0);
}

} // namespace

RealEstateProperty RealEstateProperty::fromJson(const QJsonObject& map) {
    const StrictRow row(map);
    RealEstateProperty p;
    p.id = row.text(u"id"_s);
    p.userId = row.text(u"user_id"_s);
    p.title = row.text(u"title"_s);
    p.description = row.text(u"description"_s);
    // The second argument of a read is its fallback. The fallbacks match the member defaults of
    // the struct, such as one floor and USD, so change both together.
    p.propertyType = propertyTypeFromString(row.text(u"property_type"_s, u"apartment"_s));
    p.purpose = propertyPurposeFromString(row.text(u"purpose"_s, u"sale"_s));
    p.category = propertyCategoryFromString(row.text(u"category"_s, u"residential"_s));
    p.country = row.text(u"country"_s);
    p.city = row.text(u"city"_s);
    p.district = row.maybeText(u"district"_s);
    p.address = row.maybeText(u"address"_s);
    p.latitude = row.maybeReal(u"latitude"_s);
    p.longitude = row.maybeReal(u"longitude"_s);
    p.price = row.real(u"price"_s, 0);
    p.currency = currencyFromString(row.text(u"currency"_s, u"USD"_s));
    p.area = row.maybeReal(u"area"_s);
    p.bedrooms = row.integer(u"bedrooms"_s, 0);
    p.bathrooms = row.integer(u"bathrooms"_s, 0);
    p.floors = row.integer(u"floors"_s, 1);
    p.parkingSpaces = row.integer(u"parking_spaces"_s, 0);
    p.features = row.texts(u"features"_s);
    p.amenities = row.texts(u"amenities"_s);
    p.contactPhone = row.maybeText(u"contact_phone"_s);
    p.contactWhatsapp = row.maybeText(u"contact_whatsapp"_s);
    p.allowAppMessages = row.flag(u"allow_app_messages"_s, true);
    p.isActive = row.flag(u"is_active"_s, true);
    p.isFeatured = row.flag(u"is_featured"_s, false);
    p.isVerified = row.flag(u"is_verified"_s, false);
    p.viewsCount = row.integer(u"views_count"_s, 0);
    p.createdAt = row.time(u"created_at"_s);
    p.updatedAt = row.time(u"updated_at"_s);
    p.expiresAt = row.time(u"expires_at"_s);
    // Photos are taken from the raw map. An absent or null list leaves `images` empty; a value of
    // another kind, or a single entry that is not an object, refuses the whole listing.
    const QJsonValue images = map.value(u"property_images"_s);
    if (images.isArray()) {
        for (const QJsonValue& image : images.toArray()) {
            if (!image.isObject())
                throw std::invalid_argument("listing row: a photo is no map");
            p.images.append(PropertyImage::fromJson(image.toObject()));
        }
    } else if (!images.isUndefined() && !images.isNull()) {
        throw std::invalid_argument("listing row: photos are no list");
    }
    // toJson does not write these three, so a listing read back from its output is no favourite
    // and has no owner name or picture.
    p.isFavorite = row.flag(u"is_favorite"_s, false);
    p.ownerName = row.maybeText(u"owner_name"_s);
    p.ownerAvatar = row.maybeText(u"owner_avatar"_s);
    return p;
}

QJsonObject RealEstateProperty::toJson() const {
    QJsonObject m;
    m.insert(u"id"_s, id);
    m.insert(u"user_id"_s, userId);
    m.insert(u"title"_s, title);
    m.insert(u"description"_s, description);
    m.insert(u"property_type"_s, toString(propertyType));
    m.insert(u"purpose"_s, toString(purpose));
    m.insert(u"category"_s, toString(category));
    m.insert(u"country"_s, country);
    m.insert(u"city"_s, city);
    m.insert(u"district"_s, orNull(district));
    m.insert(u"address"_s, orNull(address));
    m.insert(u"latitude"_s, orNull(latitude));
    m.insert(u"longitude"_s, orNull(longitude));
    m.insert(u"price"_s, price);
    m.insert(u"currency"_s, toString(currency));
    m.insert(u"area"_s, orNull(area));
    m.insert(u"bedrooms"_s, bedrooms);
    m.insert(u"bathrooms"_s, bathrooms);
    m.insert(u"floors"_s, floors);
    m.insert(u"parking_spaces"_s, parkingSpaces);
    m.insert(u"features"_s, QJsonArray::fromStringList(features));
    m.insert(u"amenities"_s, QJsonArray::fromStringList(amenities));
    m.insert(u"contact_phone"_s, orNull(contactPhone));
    m.insert(u"contact_whatsapp"_s, orNull(contactWhatsapp));
    m.insert(u"allow_app_messages"_s, allowAppMessages);
    m.insert(u"is_active"_s, isActive);
    m.insert(u"is_featured"_s, isFeatured);
    m.insert(u"is_verified"_s, isVerified);
    m.insert(u"views_count"_s, viewsCount);
    m.insert(u"created_at"_s, isoTime(createdAt));
    m.insert(u"updated_at"_s, isoTime(updatedAt));
    m.insert(u"expires_at"_s, isoTime(expiresAt));
    return m;
}

QString RealEstateProperty::getFormattedPrice() const {
    const QString symbol = entryOf(currency).icon;
    // The larger step is tested first. Millions keep one decimal and thousands are rounded to
    // whole ones: 1,500,000 gives 1.5M, 249,600 gives 250K and 900 stays 900.
    if (price >= 1000000)
        return QString::number(price / 1000000, 'f', 1) + u"M "_s + symbol;
    if (price >= 1000)
        return whole(price / 1000) + u"K "_s + symbol;
    return whole(price) + u" "_s + symbol;
}

QString RealEstateProperty::getFormattedArea() const {
    if (!area)
        return {};
    return whole(*area) + u" م²"_s;
}

QString RealEstateProperty::getFullAddress() const {
    QStringList parts{city};
    if (district && !district->isEmpty())
        parts.append(*district);
    if (address && !address->isEmpty())
        parts.append(*address);
    return parts.join(u", "_s);
}

std::optional<QString> RealEstateProperty::getMainImage() const {
    // Also guards first() below, which must not be called on an empty list.
    if (images.isEmpty())
        return std::nullopt;
    for (const PropertyImage& image : images)
        if (image.isMain)
            return image.imageUrl;
    return images.first().imageUrl;
}

qint64 RealEstateProperty::daysSinceCreated(const QDateTime& now) const {
    const qint64 ms = createdAt.msecsTo(now);
    // Integer division cuts toward zero: 6 days and 23 hours are 601,200,000 ms, which over
    // 86,400,000 gives 6. A creation time one hour ahead gives 0.
    return ms / (24LL * 3600 * 1000);
}

bool RealEstateProperty::isNew(const QDateTime& now) const {
    // A listing stops being new at exactly 168 hours, when the count reaches 7.
    return daysSinceCreated(now) < 7;
}

} // namespace halvio
