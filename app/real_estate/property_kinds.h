#pragma once

#include <QList>
#include <QString>

namespace halvio {

// The four kinds a listing is filed under, each member in its declared order (the order of every
// list and set of chips that shows them), with its stored value, Arabic name and icon or symbol.
enum class PropertyType { apartment, house, land, shop, office, villa, warehouse, farm };
enum class PropertyPurpose { sale, rent, exchange };
enum class PropertyCategory { residential, commercial, land, industrial };
enum class Currency { usd, eur, sar, aed, egp, mad, tnd, dzd };

// One member as the screens and the backend name it.
struct PropertyKindEntry {
    QString value;  // the backend column's text
    QString arabic; // display name
    QString icon;   // emoji before the name (type, purpose) or the symbol (currency)
};

// The declared members of each kind.
QList<PropertyType> allPropertyTypes();
QList<PropertyPurpose> allPropertyPurposes();
QList<PropertyCategory> allPropertyCategories();
QList<Currency> allCurrencies();

const PropertyKindEntry& entryOf(PropertyType v);
const PropertyKindEntry& entryOf(PropertyPurpose v);
const PropertyKindEntry& entryOf(PropertyCategory v);
const PropertyKindEntry& entryOf(Currency v);

inline QString toString(PropertyType v) {
    return entryOf(v).value;
}
inline QString toString(PropertyPurpose v) {
    return entryOf(v).value;
}
inline QString toString(PropertyCategory v) {
    return entryOf(v).value;
}
inline QString toString(Currency v) {
    return entryOf(v).value;
}

// The first member whose stored value is exactly the text (case matters); else apartment,
// sale, residential and usd.
PropertyType propertyTypeFromString(const QString& value);
PropertyPurpose propertyPurposeFromString(const QString& value);
PropertyCategory propertyCategoryFromString(const QString& value);
Currency currencyFromString(const QString& value);

} // namespace halvio
