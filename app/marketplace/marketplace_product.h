#pragma once

#include "app/marketplace/product_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// One listing of `marketplace_products`, with the seller, category and favourite mark the
// service joins to it. A value: copies share nothing that can change.
struct MarketplaceProduct {
    QString id;
    QString userId;
    QString categoryId;
    QString title;
    QString description;
    double price = 0;
    QString currency = QStringLiteral("MAD");
    bool isNegotiable = false;
    bool isFree = false;
    bool isExchange = false;
    QString city;
    QString country = QStringLiteral("Morocco");
    std::optional<double> latitude;
    std::optional<double> longitude;
    ProductCondition condition = ProductCondition::used;
    ProductStatus status = ProductStatus::active;
    QStringList images;
    std::optional<QString> videoUrl;
    bool phoneEnabled = true;
    bool whatsappEnabled = true;
    bool chatEnabled = true;
    std::optional<QString> phoneNumber;
    std::optional<QString> whatsappNumber;
    qint64 viewsCount = 0;
    qint64 favoritesCount = 0;
    qint64 contactCount = 0;
    QJsonObject customFields;
    QDateTime createdAt;
    QDateTime updatedAt;
    QDateTime expiresAt;
    // Joined on the device, never columns.
    std::optional<QString> userName;
    std::optional<QString> userAvatar;
    std::optional<QString> categoryName;
    std::optional<QString> categoryIcon;
    std::optional<bool> isFavorited;
    // Read when present, never written back.
    std::optional<double> sellerRating;
    std::optional<qint64> sellerReviewsCount;
    std::optional<QString> brand;
    std::optional<QString> address;
    qint64 quantity = 1;
    std::optional<QString> sellerType;
    std::optional<QString> deliveryMethod;
    std::optional<double> deliveryCost;
    std::optional<QStringList> paymentMethods;
    std::optional<QString> contactMethod;

    // None when a present value has the wrong type or a time is missing or unreadable.
    static std::optional<MarketplaceProduct> fromMap(const QJsonObject& row);
    // The 30 stored keys, in their order; optional fields that are none are null.
    QJsonObject toMap() const;

    MarketplaceProduct copyWith(std::optional<qint64> favoritesCount = std::nullopt,
                                std::optional<bool> isFavorited = std::nullopt,
                                std::optional<qint64> viewsCount = std::nullopt) const;

    // "مجاني", "السعر عند الاتفاق", or the amount, the currency and the negotiable note.
    QString formattedPrice() const;

    bool isFavorite() const { return isFavorited.value_or(false); }
    bool operator==(const MarketplaceProduct&) const = default;
};

} // namespace halvio
