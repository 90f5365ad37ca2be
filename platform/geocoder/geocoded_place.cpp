/*
 * Turns a place-search answer into a list of named places. Each hit is read on its own with a
 * shared ok flag: the helpers clear it on a malformed field, and the hit is then skipped while the
 * rest are kept. Missing fields are no error and leave a coordinate absent or the name to a
 * fallback.
 */
#include "platform/geocoder/geocoded_place.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace halvio::geocoder {

namespace {

// A coordinate given as text or number; none when missing; false in `ok` when it does not
// parse (or is no finite degree value).
std::optional<double> coordinate(const QJsonObject& hit, const QString& key, bool* ok) {
    const QJsonValue v = hit.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    bool parsed = false;
    double number = 0;
    if (v.isDouble()) {
        number = v.toDouble();
        parsed = true;
    } else if (v.isString()) {
        // Text such as "nan" or "inf" also parses as a number, hence the finite test below.
        number = v.toString().trimmed().toDouble(&parsed);
    }
    // The limit of 180 serves both coordinates; the caller narrows latitude to 90. So a "lat" of
    // "95" passes here and is refused there.
    if (!parsed || !std::isfinite(number) || std::abs(number) > 180) {
        *ok = false;
        return std::nullopt;
    }
    return number;
}

// The first of `keys` that the address holds; false in `ok` when a present one is no text.
QString firstText(const QJsonObject& address, std::initializer_list<const char*> keys, bool* ok) {
    for (const char* key : keys) {
        const QJsonValue v = address.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            continue;
        // Only keys up to the first usable text are looked at: a numeric "city" spoils the hit,
        // but a numeric "town" after a good "city" goes unseen.
        if (!v.isString()) {
            *ok = false;
            return {};
        }
        const QString text = v.toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

std::optional<QList<GeocodedPlace>> GeocodedPlace::listFromJson(const QByteArray& body,
                                                                const QString& query) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A body that is not an array gives nullopt, while an empty array gives an empty list, so the
    // caller can tell a bad answer from no hits.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<GeocodedPlace> places;
    for (const QJsonValue& value : doc.array()) {
        if (!value.isObject())
            continue;
        const QJsonObject hit = value.toObject();
        bool ok = true;
        GeocodedPlace place;
        place.latitude = coordinate(hit, QStringLiteral("lat"), &ok);
        place.longitude = coordinate(hit, QStringLiteral("lon"), &ok);
        if (place.latitude && std::abs(*place.latitude) > 90)
            ok = false;
        QString name;
        const QJsonValue address = hit.value(QStringLiteral("address"));
        if (address.isObject()) {
            const QJsonObject a = address.toObject();
            const QString locality = firstText(a, {"city", "town", "village", "municipality"}, &ok);
            const QString region = firstText(a, {"state", "region"}, &ok);
            const QString country = firstText(a, {"country"}, &ok);
            QStringList parts;
            if (!locality.isEmpty())
                parts << locality;
            // A city that is its own region is named once: "Berlin", "Berlin", "Germany" gives
            // "Berlin, Germany".
            if (!region.isEmpty() && region != locality)
                parts << region;
            if (!country.isEmpty())
                parts << country;
            name = parts.join(QStringLiteral(", "));
        } else if (!address.isUndefined() && !address.isNull()) {
            ok = false;
        }
        if (!ok)
            continue;
        // Also reached when an address object held none of the wanted fields. A "display_name"
        // that is not text is passed over without dropping the hit.
        if (name.isEmpty()) {
            const QJsonValue display = hit.value(QStringLiteral("display_name"));
            name = display.isString() ? display.toString().trimmed() : QString();
        }
        if (name.isEmpty())
            name = query.trimmed();
        place.name = name;
        places.append(place);
    }
    return places;
}

} // namespace halvio::geocoder
