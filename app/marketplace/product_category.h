#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

// One row of `product_categories`, with the subcategories the device attaches to a main one.
struct ProductCategory {
    QString id;
    QString nameAr;
    QString nameEn;
    QString icon;
    QString color = QStringLiteral("#2196F3");
    std::optional<QString> parentId;
    bool isActive = true;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    std::optional<QList<ProductCategory>> subcategories;

    // None on a wrong type or a missing or unreadable `created_at`; subcategories in a row are
    // read the same way.
    static std::optional<ProductCategory> fromMap(const QJsonObject& row);
    // The nine stored keys; the subcategories are not written.
    QJsonObject toMap() const;

    bool hasSubcategories() const { return subcategories && !subcategories->isEmpty(); }
    bool operator==(const ProductCategory&) const = default;
};

} // namespace halvio
