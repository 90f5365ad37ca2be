#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// What a charity item is; stored by the member's name.
enum class CharityType { donation, request, urgent };
// The kind of thing.
enum class CharityCategory { food, clothes, furniture, medicine, books, electronics, other };
// The state of the thing.
enum class CharityCondition { new_item, used, good, urgent };
// How it is handed over.
enum class DeliveryMethod { hand, person, charity };

// The stored names, Arabic labels and colours of the four enumerations, from one table each.
// An unknown or differently cased name reads as the fallback member.
namespace charity {
QString toString(CharityType value);
QString toString(CharityCategory value);
QString toString(CharityCondition value);
QString toString(DeliveryMethod value);
CharityType typeFromString(const QString& text);
CharityCategory categoryFromString(const QString& text);
CharityCondition conditionFromString(const QString& text);
DeliveryMethod deliveryFromString(const QString& text);
QString label(CharityType value);
QString label(CharityCategory value);
QString label(CharityCondition value);
QString label(DeliveryMethod value);
QColor colour(CharityType value);
QColor colour(CharityCategory value);
QColor colour(CharityCondition value);
// The icon names (by ligature) of a category and of a type.
QString icon(CharityCategory value);
QString icon(CharityType value);
QList<CharityType> allTypes();
QList<CharityCategory> allCategories();
QList<CharityCondition> allConditions();
QList<DeliveryMethod> allDeliveryMethods();
// The category whose label this is; none for "الكل" or another text.
std::optional<CharityCategory> categoryFromLabel(const QString& label);
// The display name of an anonymous owner.
QString anonymousName();
} // namespace charity

// One charity listing with its owner's display data: an immutable value; a changed item is a
// new item (withInterestCount).
class CharityItem {
public:
    QString id;
    QString userId;
    QString userName = QStringLiteral("مستخدم");
    QString userAvatar;
    bool isVerified = false;
    bool isAnonymous = false;
    QString title;
    QString description;
    CharityType type = CharityType::donation;
    CharityCategory category = CharityCategory::other;
    CharityCondition condition = CharityCondition::good;
    DeliveryMethod deliveryMethod = DeliveryMethod::hand;
    QString city;
    QString country;
    std::optional<QString> phoneNumber;
    QStringList images;
    bool isUrgent = false;
    bool isCompleted = false;
    bool isActive = true;
    int interestCount = 0;
    QDateTime createdAt;
    std::optional<QDateTime> completedAt;

    // Throws std::invalid_argument when a required key is missing or a value is of the wrong
    // kind (a count of 2.5, a number where a text belongs).
    static CharityItem fromJson(const QJsonObject& map);
    // The same, for the shared row reader.
    static CharityItem fromMap(const QJsonObject& map) { return fromJson(map); }
    // All 22 keys; fromJson of it gives the same item back.
    QJsonObject toJson() const;

    // The item's age for display: "منذ 3 يوم", "منذ 2 ساعة", "منذ 5 دقيقة" or "الآن".
    QString formattedTime(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // A copy with another interest count (through the map form, as every change goes).
    CharityItem withInterestCount(int count) const;

    bool operator==(const CharityItem& other) const { return toJson() == other.toJson(); }
};

} // namespace halvio
