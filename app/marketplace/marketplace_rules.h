#pragma once

#include "app/marketplace/marketplace_product.h"
#include "app/marketplace/product_category.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace halvio {

// The search's filters as the filters sheet hands them over and the page keeps them.
struct ProductFilters {
    std::optional<QString> categoryId;
    std::optional<QString> city;
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<QString> condition;
    QString sortBy = QStringLiteral("created_at");

    // The sheet's map: "categoryId", "city", "minPrice", "maxPrice", "condition", "sortBy";
    // missing or empty values are none, an empty sort is "created_at".
    static ProductFilters fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
    bool operator==(const ProductFilters&) const = default;
};

// The marketplace's pure rules: orders, category clean-up, colours, icons, links and texts.
class MarketplaceRules {
public:
    struct Order {
        QString column;
        bool ascending = false;
        bool operator==(const Order&) const = default;
    };
    // One of the five sort values of the filters sheet; anything else orders by creation,
    // newest first. The value never becomes a column name itself.
    static Order orderFor(const QString& sortValue);

    // One per id (in the lists of subcategories too), one per trimmed lower-cased Arabic name
    // (a later namesake's subcategories merged into the first's), then by sort order.
    static QList<ProductCategory> cleanCategories(const QList<ProductCategory>& categories);
    // The main categories of a list, cleaned.
    static QList<ProductCategory> mainCategories(const QList<ProductCategory>& categories);

    // "#RRGGBB" and "#AARRGGBB" (the first "#" reads as "0xFF"), or a whole number; anything
    // unreadable gives the fallback blue.
    static QColor parseColor(const QString& text);
    // The icon ligature of a category icon name (any letter case); the generic one otherwise.
    static QString iconFor(const QString& name);

    // "+" and digits of a stored number (Arabic-Indic digits read as digits); empty when no
    // digit is left.
    static QString dialDigits(const QString& number);
    // "tel:+212600000000", or nothing when the number has no digit.
    static std::optional<QString> telLink(const std::optional<QString>& number);
    // The click-to-chat address followed by "/" and the digits (no "+"), or nothing.
    static std::optional<QString> whatsAppLink(const QString& base,
                                               const std::optional<QString>& number);

    // The text handed to the platform's sharing.
    static QString shareText(const MarketplaceProduct& product, const QString& webSite);
    // The listing's web address.
    static QString productAddress(const QString& webSite, const QString& productId);

    // The favourites count after a toggle answered `nowFavorite`.
    static qint64 favoritesAfterToggle(qint64 count, bool wasFavorite, bool nowFavorite);

    // Day/month/year without leading zeros, in local time.
    static QString publishedDate(const QDateTime& createdAt);
};

} // namespace halvio
