#pragma once

#include <QString>

#include <optional>

namespace halvio {

// Where a listing stands; only active listings are listed and searched.
enum class ProductStatus { active, sold, reserved, inactive };

// The state of the item, stored as "new", "used" and "refurbished".
enum class ProductCondition { newCondition, used, refurbished };

// The stored texts of both, from one table each.
class ProductEnums {
public:
    static QString toString(ProductStatus status);
    // An unknown or missing text gives `active`.
    static ProductStatus statusFromString(const std::optional<QString>& text);
    static QString toString(ProductCondition condition);
    // Exact, case-sensitive; an unknown or missing text gives `used`.
    static ProductCondition conditionFromString(const std::optional<QString>& text);
    // "ProductStatus.sold", "ProductCondition.newCondition": for logs only.
    static QString debugName(ProductStatus status);
    static QString debugName(ProductCondition condition);
    // "جديد", "مستعمل", "مجدد".
    static QString label(ProductCondition condition);
};

} // namespace halvio
