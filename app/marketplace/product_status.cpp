/*
 * Converts listing statuses and item conditions to and from text by scanning two constant tables.
 * Reading and writing use the same rows, so a listed value written by toString() reads back as
 * itself. Input outside the tables falls back to a default instead of failing, and the return
 * after each loop holds that default.
 */
#include "app/marketplace/product_status.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

struct StatusName {
    ProductStatus value;
    const char16_t* stored;
};
// A status without a row would be written as "active", so a new enumerator needs a row here and a
// larger array size.
constexpr std::array<StatusName, 4> kStatuses{{{ProductStatus::active, u"active"},
                                               {ProductStatus::sold, u"sold"},
                                               {ProductStatus::reserved, u"reserved"},
                                               {ProductStatus::inactive, u"inactive"}}};

// stored and name are separate because they differ in one row: newCondition is stored as "new" but
// logged as "newCondition".
struct ConditionName {
    ProductCondition value;
    const char16_t* stored;
    const char16_t* name;
    const char16_t* label;
};
constexpr std::array<ConditionName, 3> kConditions{
    {{ProductCondition::newCondition, u"new", u"newCondition", u"جديد"},
     {ProductCondition::used, u"used", u"used", u"مستعمل"},
     {ProductCondition::refurbished, u"refurbished", u"refurbished", u"مجدد"}}};

} // namespace

QString ProductEnums::toString(ProductStatus status) {
    for (const StatusName& s : kStatuses)
        if (s.value == status)
            return QString::fromUtf16(s.stored);
    return u"active"_s;
}

// A missing text and an unknown one, such as "Sold" with a capital, both end at the last return.
ProductStatus ProductEnums::statusFromString(const std::optional<QString>& text) {
    if (text)
        for (const StatusName& s : kStatuses)
            if (*text == QStringView(s.stored))
                return s.value;
    return ProductStatus::active;
}

QString ProductEnums::toString(ProductCondition condition) {
    for (const ConditionName& c : kConditions)
        if (c.value == condition)
            return QString::fromUtf16(c.stored);
    return u"used"_s;
}

ProductCondition ProductEnums::conditionFromString(const std::optional<QString>& text) {
    if (text)
        for (const ConditionName& c : kConditions)
            if (*text == QStringView(c.stored))
                return c.value;
    return ProductCondition::used;
}

QString ProductEnums::debugName(ProductStatus status) {
    // The stored status texts equal the enumerator names, so the status table needs no name
    // column.
    return u"ProductStatus."_s + toString(status);
}

QString ProductEnums::debugName(ProductCondition condition) {
    for (const ConditionName& c : kConditions)
        if (c.value == condition)
            return u"ProductCondition."_s + QString::fromUtf16(c.name);
    return u"ProductCondition.used"_s;
}

QString ProductEnums::label(ProductCondition condition) {
    for (const ConditionName& c : kConditions)
        if (c.value == condition)
            return QString::fromUtf16(c.label);
    return u"مستعمل"_s;
}

} // namespace halvio
