/*
 * Translates the space enumerations to and from their stored names, and gives a category its
 * label, icon and colour. Each enumeration has one constant table that serves both directions, so
 * adding a value means adding one row. Lookups are linear scans over these short tables and keep
 * no state. Turning a value into text falls back to a default, while reading a text reports an
 * unknown one as none.
 */
#include "app/spaces/space_enums.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The strings are zero-terminated UTF-16 literals, as QString::fromUtf16 needs when no length is
// passed. name is the stored text and must stay stable, while label is only shown.
struct CategoryRow {
    SpaceCategory value;
    const char16_t* name;
    const char16_t* label;
    const char16_t* icon;
    QRgb colour;
};

// One table: the stored name, the label, the icon and the colour of each category.
const CategoryRow kCategories[] = {
    {SpaceCategory::business, u"business", u"أعمال", u"business", 0xff2196f3},
    {SpaceCategory::education, u"education", u"تعليم", u"school", 0xff4caf50},
    {SpaceCategory::health, u"health", u"صحة", u"health_and_safety", 0xfff44336},
    {SpaceCategory::technology, u"technology", u"تكنولوجيا", u"computer", 0xff9c27b0},
    {SpaceCategory::art, u"art", u"فن", u"palette", 0xffe91e63},
    {SpaceCategory::sports, u"sports", u"رياضة", u"sports_soccer", 0xffff9800},
    {SpaceCategory::food, u"food", u"طعام", u"restaurant", 0xff795548},
    {SpaceCategory::travel, u"travel", u"سفر", u"travel_explore", 0xff009688},
    {SpaceCategory::fashion, u"fashion", u"موضة", u"checkroom", 0xff3f51b5},
    {SpaceCategory::entertainment, u"entertainment", u"ترفيه", u"movie", 0xffffc107},
    {SpaceCategory::news, u"news", u"أخبار", u"newspaper", 0xff607d8b},
    {SpaceCategory::nonprofit, u"nonprofit", u"غير ربحي", u"volunteer_activism", 0xff8bc34a},
    {SpaceCategory::personal, u"personal", u"شخصي", u"person", 0xff00bcd4},
    {SpaceCategory::other, u"other", u"أخرى", u"category", 0xff9e9e9e},
};

const CategoryRow& rowOf(SpaceCategory v) {
    for (const CategoryRow& row : kCategories)
        if (row.value == v)
            return row;
    // A value without a row gets the last one. With 14 rows that is index 13, other, so other has
    // to stay at the end of the table.
    return kCategories[std::size(kCategories) - 1];
}

struct StatusRow {
    SpaceStatus value;
    const char16_t* name;
};
const StatusRow kStatuses[] = {{SpaceStatus::active, u"active"},
                               {SpaceStatus::inactive, u"inactive"},
                               {SpaceStatus::suspended, u"suspended"}};

struct PrivacyRow {
    SpacePrivacy value;
    const char16_t* name;
};
const PrivacyRow kPrivacies[] = {{SpacePrivacy::public_, u"public"},
                                 {SpacePrivacy::private_, u"private"},
                                 {SpacePrivacy::followers, u"followers"}};

} // namespace

QString SpaceEnums::toString(SpaceCategory v) {
    return QString::fromUtf16(rowOf(v).name);
}

// The loop finds the three declared states; a number cast to SpaceStatus from outside them, such
// as 7, comes out as active.
QString SpaceEnums::toString(SpaceStatus v) {
    for (const StatusRow& row : kStatuses)
        if (row.value == v)
            return QString::fromUtf16(row.name);
    return u"active"_s;
}

QString SpaceEnums::toString(SpacePrivacy v) {
    for (const PrivacyRow& row : kPrivacies)
        if (row.value == v)
            return QString::fromUtf16(row.name);
    return u"public"_s;
}

// Returning none instead of other lets the caller tell an unknown text from a stored "other" and
// choose its own fallback. An empty text matches no row.
std::optional<SpaceCategory> SpaceEnums::categoryFrom(const QString& name) {
    for (const CategoryRow& row : kCategories)
        if (name == QStringView(row.name))
            return row.value;
    return std::nullopt;
}

std::optional<SpaceStatus> SpaceEnums::statusFrom(const QString& name) {
    for (const StatusRow& row : kStatuses)
        if (name == QStringView(row.name))
            return row.value;
    return std::nullopt;
}

std::optional<SpacePrivacy> SpaceEnums::privacyFrom(const QString& name) {
    for (const PrivacyRow& row : kPrivacies)
        if (name == QStringView(row.name))
            return row.value;
    return std::nullopt;
}

// Keeps the order of the table, so moving a row also moves the category in lists made from this.
QList<SpaceCategory> SpaceEnums::categories() {
    QList<SpaceCategory> out;
    for (const CategoryRow& row : kCategories)
        out.append(row.value);
    return out;
}

QString SpaceEnums::label(SpaceCategory v) {
    return QString::fromUtf16(rowOf(v).label);
}

QString SpaceEnums::icon(SpaceCategory v) {
    return QString::fromUtf16(rowOf(v).icon);
}

// The colours are written as alpha, red, green, blue: 0xfff44336 gives alpha 255, red 244, green
// 67, blue 54. fromRgba keeps the alpha byte.
QColor SpaceEnums::colour(SpaceCategory v) {
    return QColor::fromRgba(rowOf(v).colour);
}

} // namespace halvio
