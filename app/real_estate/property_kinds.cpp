/*
 * Holds one fixed table per enum with stored value, Arabic name and icon, and answers the lookups
 * from it. A row's position is the enum's number: entryOf indexes with it, allOf turns each index
 * into a member, and fromValue turns the index of a match back into one. Rows must therefore stand
 * in the enum's declared order, and a new member needs its row at the same place.
 */
#include "app/real_estate/property_kinds.h"

#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Built on the first call and kept until the program ends, so references from entryOf stay valid.
// The array size must follow the enum: with a row too few it still compiles and the last entry
// holds empty strings.
const std::array<PropertyKindEntry, 8>& types() {
    static const std::array<PropertyKindEntry, 8> t{{
        {u"apartment"_s, u"شقة"_s, u"🏠"_s},
        {u"house"_s, u"منزل"_s, u"🏡"_s},
        {u"land"_s, u"أرض"_s, u"🌍"_s},
        {u"shop"_s, u"محل تجاري"_s, u"🏪"_s},
        {u"office"_s, u"مكتب"_s, u"🏢"_s},
        {u"villa"_s, u"فيلا"_s, u"🏘️"_s},
        {u"warehouse"_s, u"مستودع"_s, u"🏭"_s},
        {u"farm"_s, u"مزرعة"_s, u"🚜"_s},
    }};
    return t;
}

const std::array<PropertyKindEntry, 3>& purposes() {
    static const std::array<PropertyKindEntry, 3> t{{
        {u"sale"_s, u"للبيع"_s, u"💰"_s},
        {u"rent"_s, u"للإيجار"_s, u"🔑"_s},
        {u"exchange"_s, u"للتبادل"_s, u"🔄"_s},
    }};
    return t;
}

// The value "land" is also in types(); the two don't mix, as each parser searches its own table.
const std::array<PropertyKindEntry, 4>& categories() {
    static const std::array<PropertyKindEntry, 4> t{{
        {u"residential"_s, u"سكني"_s, {}},
        {u"commercial"_s, u"تجاري"_s, {}},
        {u"land"_s, u"أراضي"_s, {}},
        {u"industrial"_s, u"صناعي"_s, {}},
    }};
    return t;
}

const std::array<PropertyKindEntry, 8>& currencies() {
    static const std::array<PropertyKindEntry, 8> t{{
        {u"USD"_s, u"دولار أمريكي"_s, u"$"_s},
        {u"EUR"_s, u"يورو"_s, u"€"_s},
        {u"SAR"_s, u"ريال سعودي"_s, u"ر.س"_s},
        {u"AED"_s, u"درهم إماراتي"_s, u"د.إ"_s},
        {u"EGP"_s, u"جنيه مصري"_s, u"ج.م"_s},
        {u"MAD"_s, u"درهم مغربي"_s, u"د.م"_s},
        {u"TND"_s, u"دينار تونسي"_s, u"د.ت"_s},
        {u"DZD"_s, u"دينار جزائري"_s, u"د.ج"_s},
    }};
    return t;
}

template <typename E, typename Table> QList<E> allOf(const Table& table) {
    QList<E> out;
    for (size_t i = 0; i < table.size(); ++i)
        out.append(E(i));
    return out;
}

// Falls back to the first row: in purposes(), "rent" gives index 1, while "Rent" or an empty text
// gives index 0, sale.
template <typename E, typename Table> E fromValue(const Table& table, const QString& value) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].value == value)
            return E(i);
    return E(0);
}

} // namespace

QList<PropertyType> allPropertyTypes() {
    return allOf<PropertyType>(types());
}
QList<PropertyPurpose> allPropertyPurposes() {
    return allOf<PropertyPurpose>(purposes());
}
QList<PropertyCategory> allPropertyCategories() {
    return allOf<PropertyCategory>(categories());
}
QList<Currency> allCurrencies() {
    return allOf<Currency>(currencies());
}

// There is no range check, so v must be a declared member.
const PropertyKindEntry& entryOf(PropertyType v) {
    return types()[size_t(v)];
}
const PropertyKindEntry& entryOf(PropertyPurpose v) {
    return purposes()[size_t(v)];
}
const PropertyKindEntry& entryOf(PropertyCategory v) {
    return categories()[size_t(v)];
}
const PropertyKindEntry& entryOf(Currency v) {
    return currencies()[size_t(v)];
}

PropertyType propertyTypeFromString(const QString& value) {
    return fromValue<PropertyType>(types(), value);
}
PropertyPurpose propertyPurposeFromString(const QString& value) {
    return fromValue<PropertyPurpose>(purposes(), value);
}
PropertyCategory propertyCategoryFromString(const QString& value) {
    return fromValue<PropertyCategory>(categories(), value);
}
Currency currencyFromString(const QString& value) {
    return fromValue<Currency>(currencies(), value);
}

} // namespace halvio
