#pragma once

#include "app/real_estate/property_image.h"
#include "app/real_estate/property_kinds.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// One real-estate listing: a `real_estate_properties` row with its photos nested under
// `property_images` and the three keys the service adds (`is_favorite`, `owner_name`,
// `owner_avatar`). A plain value; screens that need a changed listing build a new one.
struct RealEstateProperty {
    QString id;
    QString userId;
    QString title;
    QString description;
    PropertyType propertyType = PropertyType::apartment;
    PropertyPurpose purpose = PropertyPurpose::sale;
    PropertyCategory category = PropertyCategory::residential;
    QString country;
    QString city;
    std::optional<QString> district;
    std::optional<QString> address;
    std::optional<double> latitude;
    std::optional<double> longitude;
    double price = 0;
    Currency currency = Currency::usd;
    std::optional<double> area;
    int bedrooms = 0;
    int bathrooms = 0;
    int floors = 1;
    int parkingSpaces = 0;
    QStringList features;
    QStringList amenities;
    std::optional<QString> contactPhone;
    std::optional<QString> contactWhatsapp;
    bool allowAppMessages = true;
    bool isActive = true;
    bool isFeatured = false;
    bool isVerified = false;
    int viewsCount = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    QDateTime expiresAt;
    QList<PropertyImage> images;
    bool isFavorite = false;
    std::optional<QString> ownerName;
    std::optional<QString> ownerAvatar;

    // Throws std::invalid_argument for a value of the wrong kind or a missing or unreadable
    // time; the photos are read in the order the row lists them.
    static RealEstateProperty fromJson(const QJsonObject& map);
    // The reader the shared list reader calls (a refused row is skipped and logged).
    static RealEstateProperty fromMap(const QJsonObject& map) { return fromJson(map); }
    // The 32 columns of the row, for the offline cache: no photos, favourite mark or owner.
    QJsonObject toJson() const;

    // "1.5M ر.س", "250K $", "900 €".
    QString getFormattedPrice() const;
    // "121 م²"; empty without an area.
    QString getFormattedArea() const;
    // The city, then the district and address when not empty, joined by ", ".
    QString getFullAddress() const;
    // The first main photo's address, else the first photo's; none without photos.
    std::optional<QString> getMainImage() const;
    // Fewer than seven whole days since creation (a future time counts as new).
    bool isNew(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    // Whole days since creation, truncated (23 hours give 0).
    qint64 daysSinceCreated(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
};

} // namespace halvio
