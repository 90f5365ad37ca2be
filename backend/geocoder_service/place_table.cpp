/*
 * Answers place searches from a table compiled into the program. search walks the rows in order,
 * matches decides whether a row fits the query, and hit turns a fitting row into JSON. Empty texts
 * in a row become absent keys, not empty values, so the rows differ in the shape of their hits.
 */
#include "backend/geocoder_service/place_table.h"

#include <QJsonObject>

namespace halvio::geocoderservice {

namespace {

// Absent texts must be "" and not null: the code reads the first character of these fields without
// a null check.
struct Place {
    const char* words; // what it is found by, besides its names
    const char* lat;
    const char* lon;
    const char* displayName; // empty: none
    // Address parts; empty: not given.
    const char* city;
    const char* town;
    const char* village;
    const char* state;
    const char* country;
    bool address; // false: the hit has no address object
};

// Texts in UTF-8.
const Place kPlaces[] = {
    {"riyadh", "24.7136", "46.6753", "الرياض، منطقة الرياض، السعودية", "الرياض", "", "",
     "منطقة الرياض", "السعودية", true},
    {"jeddah", "21.4858", "39.1925", "جدة، منطقة مكة المكرمة، السعودية", "جدة", "", "",
     "منطقة مكة المكرمة", "السعودية", true},
    {"dubai", "25.2048", "55.2708", "دبي، الإمارات العربية المتحدة", "دبي", "", "", "دبي",
     "الإمارات العربية المتحدة", true},
    {"cairo", "30.0444", "31.2357", "القاهرة، مصر", "القاهرة", "", "", "محافظة القاهرة", "مصر",
     true},
    {"amman", "31.9539", "35.9106", "عمّان، الأردن", "", "عمّان", "", "", "الأردن", true},
    {"ula village", "26.6167", "37.9167", "العلا، السعودية", "", "", "العلا", "", "السعودية", true},
    {"petra", "30.3285", "35.4444", "البتراء", "", "", "", "", "", false},
    {"unnamed", "10.5", "20.5", "", "", "", "", "", "", false},
    {"trip seaside", "24.4539", "54.3773", "شاطئ الرحلة، أبوظبي، الإمارات", "أبوظبي", "", "",
     "أبوظبي", "الإمارات العربية المتحدة", true},
};

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QJsonObject hit(const Place& p) {
    QJsonObject o{{QStringLiteral("lat"), text(p.lat)}, {QStringLiteral("lon"), text(p.lon)}};
    if (*p.displayName)
        o.insert(QStringLiteral("display_name"), text(p.displayName));
    // The Amman row yields an address with only town and country. The Petra row has a display name
    // but its flag is false, so the address key is left out altogether.
    if (p.address) {
        QJsonObject a;
        const std::pair<const char*, const char*> parts[] = {{"city", p.city},
                                                             {"town", p.town},
                                                             {"village", p.village},
                                                             {"state", p.state},
                                                             {"country", p.country}};
        for (const auto& [key, value] : parts)
            if (*value)
                a.insert(QLatin1String(key), text(value));
        o.insert(QStringLiteral("address"), a);
    }
    return o;
}

// A part of a word is enough: "ri" finds Riyadh. State and country are not compared on their own,
// so they match only where the display name contains them.
bool matches(const Place& p, const QString& query) {
    for (const char* field : {p.words, p.displayName, p.city, p.town, p.village})
        if (*field && text(field).contains(query, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QJsonArray PlaceTable::search(const QString& query, int limit) {
    QJsonArray out;
    const QString q = query.trimmed();
    // Each text contains the empty string, so without this a blank query would match every row.
    if (q.isEmpty())
        return out;
    for (const Place& p : kPlaces) {
        // Checked before a row is added, so a limit of 0 or less gives an empty list.
        if (out.size() >= limit)
            break;
        if (matches(p, q))
            out.append(hit(p));
    }
    return out;
}

} // namespace halvio::geocoderservice
