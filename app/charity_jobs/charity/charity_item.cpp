/*
 * Converts charity items to and from JSON and gives the four enumerations their stored names,
 * labels, colours and icons. One table for each enumeration serves both directions of the name
 * conversion and the lists of members, so its row order is also the order of the form's combo
 * boxes. Reading is strict about texts, flags and counts, where refuse() throws, but lenient about
 * enumeration names and times, which fall back. Writing is the mirror of reading, and both
 * withInterestCount() and the comparison of items are built on it.
 */
#include "app/charity_jobs/charity/charity_item.h"

#include <QJsonArray>
#include <QJsonValue>

#include <array>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One table row. The name is what gets stored, so changing it makes items already stored under the
// old name read as the fallback; the label is for display and for categoryFromLabel().
template <typename E> struct Entry {
    E value;
    const char16_t* name;
    const char16_t* label;
};

// In each table the first row has a second role: entryOf() returns it for a value that has no row.
const std::array<Entry<CharityType>, 3> kTypes{{
    {CharityType::donation, u"donation", u"تبرع"},
    {CharityType::request, u"request", u"طلب مساعدة"},
    {CharityType::urgent, u"urgent", u"حالة طارئة"},
}};
const std::array<Entry<CharityCategory>, 7> kCategories{{
    {CharityCategory::food, u"food", u"طعام"},
    {CharityCategory::clothes, u"clothes", u"ملابس"},
    {CharityCategory::furniture, u"furniture", u"أثاث"},
    {CharityCategory::medicine, u"medicine", u"أدوية"},
    {CharityCategory::books, u"books", u"كتب"},
    {CharityCategory::electronics, u"electronics", u"إلكترونيات"},
    {CharityCategory::other, u"other", u"أخرى"},
}};
const std::array<Entry<CharityCondition>, 4> kConditions{{
    {CharityCondition::new_item, u"new_item", u"جديد"},
    {CharityCondition::used, u"used", u"مستعمل"},
    {CharityCondition::good, u"good", u"حالة جيدة"},
    {CharityCondition::urgent, u"urgent", u"طارئ"},
}};
// hand has to stay first, because the form selects the first entry as its default delivery method.
const std::array<Entry<DeliveryMethod>, 3> kDelivery{{
    {DeliveryMethod::hand, u"hand", u"تسليم يدوي"},
    {DeliveryMethod::person, u"person", u"عن طريق شخص"},
    {DeliveryMethod::charity, u"charity", u"عبر جمعية"},
}};

// The result refers into the table that was passed in, so it stays valid as long as that table;
// the tables here live for the whole program.
template <typename E, std::size_t N>
const Entry<E>& entryOf(const std::array<Entry<E>, N>& table, E value) {
    for (const auto& e : table)
        if (e.value == value)
            return e;
    return table.front();
}

// The comparison is exact and respects case: "food" gives food, while "Food" or an empty text
// gives the fallback.
template <typename E, std::size_t N>
E fromName(const std::array<Entry<E>, N>& table, const QString& text, E fallback) {
    for (const auto& e : table)
        if (text == QStringView(e.name))
            return e.value;
    return fallback;
}

template <typename E, std::size_t N> QList<E> valuesOf(const std::array<Entry<E>, N>& table) {
    QList<E> out;
    for (const auto& e : table)
        out.append(e.value);
    return out;
}

// Callers rely on this not returning: the code after a failed check reads the value as if it had
// the right kind.
[[noreturn]] void refuse(const QString& key) {
    throw std::invalid_argument("charity item: bad or missing " + key.toStdString());
}

// A missing key reads as undefined and an explicit null as null. Both count as absent, which lets
// toJson() write null for an empty optional.
bool absent(const QJsonObject& map, const QString& key) {
    const QJsonValue v = map.value(key);
    return v.isUndefined() || v.isNull();
}

// A missing key fails the same check as a wrong kind, since undefined is not a string. An empty
// string passes.
QString requiredText(const QJsonObject& map, const QString& key) {
    const QJsonValue v = map.value(key);
    if (!v.isString())
        refuse(key);
    return v.toString();
}

// The fallback covers absence only. A value of the wrong kind, such as the number 5 for a name,
// throws instead of being replaced.
QString optionalText(const QJsonObject& map, const QString& key, const QString& fallback) {
    if (absent(map, key))
        return fallback;
    const QJsonValue v = map.value(key);
    if (!v.isString())
        refuse(key);
    return v.toString();
}

// The numbers 0 and 1 and the text "true" are refused; a JSON boolean is required.
bool optionalFlag(const QJsonObject& map, const QString& key, bool fallback) {
    if (absent(map, key))
        return fallback;
    const QJsonValue v = map.value(key);
    if (!v.isBool())
        refuse(key);
    return v.toBool();
}

// JSON numbers are doubles, so 3 and 3.0 both give 3, while 2.5 and 3000000000 throw, the latter
// for being above INT_MAX. Negative whole numbers pass.
int optionalCount(const QJsonObject& map, const QString& key) {
    if (absent(map, key))
        return 0;
    const QJsonValue v = map.value(key);
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || !std::isfinite(d) || std::floor(d) != d || d < INT_MIN || d > INT_MAX)
        refuse(key);
    // The range check has to come before this cast, because converting a double that does not fit
    // an int is undefined.
    return int(d);
}

// Unlike the readers above, this returns nothing for an unreadable value instead of throwing.
// Numbers and booleans are turned into text first and go through the same parser; other kinds
// leave the text empty, which does not parse. A time without an offset is taken as local time.
std::optional<QDateTime> parseTime(const QJsonValue& v) {
    QString text;
    if (v.isString())
        text = v.toString();
    else if (v.isDouble())
        text = QString::number(v.toDouble(), 'g', 17);
    else if (v.isBool())
        text = v.toBool() ? u"true"_s : u"false"_s;
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// Writing in UTC gives one instant the same text whatever its zone, which the comparison of items
// needs: 12:00 at +03:00 becomes 09:00:00.000Z.
QString isoUtc(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

namespace charity {
// The table texts end in a null character, which is where fromUtf16 stops when it gets no length.
QString toString(CharityType value) {
    return QString::fromUtf16(entryOf(kTypes, value).name);
}
QString toString(CharityCategory value) {
    return QString::fromUtf16(entryOf(kCategories, value).name);
}
QString toString(CharityCondition value) {
    return QString::fromUtf16(entryOf(kConditions, value).name);
}
QString toString(DeliveryMethod value) {
    return QString::fromUtf16(entryOf(kDelivery, value).name);
}
// An unknown name is not an error: it reads as donation here, and as other, good and hand in the
// three functions below. The unknown text is lost, so writing the item again stores the fallback's
// name.
CharityType typeFromString(const QString& text) {
    return fromName(kTypes, text, CharityType::donation);
}
CharityCategory categoryFromString(const QString& text) {
    return fromName(kCategories, text, CharityCategory::other);
}
CharityCondition conditionFromString(const QString& text) {
    return fromName(kConditions, text, CharityCondition::good);
}
DeliveryMethod deliveryFromString(const QString& text) {
    return fromName(kDelivery, text, DeliveryMethod::hand);
}
QString label(CharityType value) {
    return QString::fromUtf16(entryOf(kTypes, value).label);
}
QString label(CharityCategory value) {
    return QString::fromUtf16(entryOf(kCategories, value).label);
}
QString label(CharityCondition value) {
    return QString::fromUtf16(entryOf(kConditions, value).label);
}
QString label(DeliveryMethod value) {
    return QString::fromUtf16(entryOf(kDelivery, value).label);
}

// The switch has no default, so a compiler can warn when a new member lacks a case. The return
// after it serves a value outside the enumeration and repeats the donation colour, the same member
// that typeFromString() falls back to.
QColor colour(CharityType value) {
    switch (value) {
    case CharityType::donation:
        return QColor(0x2E, 0x7D, 0x32);
    case CharityType::request:
        return QColor(0x19, 0x76, 0xD2);
    case CharityType::urgent:
        return QColor(0xD3, 0x2F, 0x2F);
    }
    return QColor(0x2E, 0x7D, 0x32);
}

QColor colour(CharityCategory value) {
    switch (value) {
    case CharityCategory::food:
        return QColor(0xEF, 0x6C, 0x00);
    case CharityCategory::clothes:
        return QColor(0x8E, 0x24, 0xAA);
    case CharityCategory::furniture:
        return QColor(0x6D, 0x4C, 0x41);
    case CharityCategory::medicine:
        return QColor(0xD3, 0x2F, 0x2F);
    case CharityCategory::books:
        return QColor(0x19, 0x76, 0xD2);
    case CharityCategory::electronics:
        return QColor(0x75, 0x75, 0x75);
    case CharityCategory::other:
        return QColor(0x00, 0x89, 0x7B);
    }
    return QColor(0x00, 0x89, 0x7B);
}

QColor colour(CharityCondition value) {
    switch (value) {
    case CharityCondition::new_item:
        return QColor(0x2E, 0x7D, 0x32);
    case CharityCondition::used:
        return QColor(0xEF, 0x6C, 0x00);
    case CharityCondition::good:
        return QColor(0x19, 0x76, 0xD2);
    case CharityCondition::urgent:
        return QColor(0xD3, 0x2F, 0x2F);
    }
    return QColor(0x19, 0x76, 0xD2);
}

// Follows the colour functions: no default case, and the icon of other for a value outside the
// enumeration.
QString icon(CharityCategory value) {
    switch (value) {
    case CharityCategory::food:
        return u"restaurant"_s;
    case CharityCategory::clothes:
        return u"checkroom"_s;
    case CharityCategory::furniture:
        return u"chair"_s;
    case CharityCategory::medicine:
        return u"medical_services"_s;
    case CharityCategory::books:
        return u"menu_book"_s;
    case CharityCategory::electronics:
        return u"devices"_s;
    case CharityCategory::other:
        return u"category"_s;
    }
    return u"category"_s;
}

QString icon(CharityType value) {
    switch (value) {
    case CharityType::donation:
        return u"volunteer_activism"_s;
    case CharityType::request:
        return u"help_outline"_s;
    case CharityType::urgent:
        return u"priority_high"_s;
    }
    return u"volunteer_activism"_s;
}

// This list and the three below are built anew from the table on each call, in row order.
QList<CharityType> allTypes() {
    return valuesOf(kTypes);
}
QList<CharityCategory> allCategories() {
    return valuesOf(kCategories);
}
QList<CharityCondition> allConditions() {
    return valuesOf(kConditions);
}
QList<DeliveryMethod> allDeliveryMethods() {
    return valuesOf(kDelivery);
}

// Returns nothing instead of falling back to other, because other has a label of its own and a
// caller must be able to tell that choice from an unknown text.
std::optional<CharityCategory> categoryFromLabel(const QString& text) {
    for (const auto& e : kCategories)
        if (text == QStringView(e.label))
            return e.value;
    return std::nullopt;
}

QString anonymousName() {
    return u"متبرع كريم"_s;
}
} // namespace charity

// Keys are read one after another, and the first bad one ends the reading with an exception that
// names it, so a caller gets a whole item or none.
CharityItem CharityItem::fromJson(const QJsonObject& map) {
    CharityItem item;
    item.id = requiredText(map, u"id"_s);
    item.userId = requiredText(map, u"user_id"_s);
    item.userName = optionalText(map, u"user_name"_s, u"مستخدم"_s);
    item.userAvatar = optionalText(map, u"user_avatar"_s, QString());
    item.isVerified = optionalFlag(map, u"is_verified"_s, false);
    item.isAnonymous = optionalFlag(map, u"is_anonymous"_s, false);
    item.title = requiredText(map, u"title"_s);
    item.description = requiredText(map, u"description"_s);
    // For these four a missing key or a wrong kind does not throw: toString() gives an empty text
    // for it, which matches no name. A type of 7 therefore reads as donation.
    item.type = charity::typeFromString(map.value(u"type"_s).toString());
    item.category = charity::categoryFromString(map.value(u"category"_s).toString());
    item.condition = charity::conditionFromString(map.value(u"condition"_s).toString());
    item.deliveryMethod = charity::deliveryFromString(map.value(u"delivery_method"_s).toString());
    item.city = requiredText(map, u"city"_s);
    item.country = requiredText(map, u"country"_s);
    // With the absent case handled here, requiredText() just refuses a wrong kind. An empty string
    // is kept as a number that is present but empty.
    if (!absent(map, u"phone_number"_s))
        item.phoneNumber = requiredText(map, u"phone_number"_s);
    // Without the key the list stays empty. One entry that is not a string, null included, refuses
    // the whole item.
    if (!absent(map, u"images"_s)) {
        const QJsonValue images = map.value(u"images"_s);
        if (!images.isArray())
            refuse(u"images"_s);
        for (const QJsonValue& v : images.toArray()) {
            if (!v.isString())
                refuse(u"images"_s);
            item.images.append(v.toString());
        }
    }
    item.isUrgent = optionalFlag(map, u"is_urgent"_s, false);
    item.isCompleted = optionalFlag(map, u"is_completed"_s, false);
    item.isActive = optionalFlag(map, u"is_active"_s, true);
    item.interestCount = optionalCount(map, u"interest_count"_s);
    const auto created =
        absent(map, u"created_at"_s) ? std::nullopt : parseTime(map.value(u"created_at"_s));
    // An item without a readable creation time is dated to the moment of reading, so reading the
    // same map twice can give two items that differ.
    item.createdAt = created ? *created : QDateTime::currentDateTimeUtc();
    // An unreadable completion time ends up like a missing one, and isCompleted is read on its
    // own, so a completed item may have no time.
    if (!absent(map, u"completed_at"_s))
        item.completedAt = parseTime(map.value(u"completed_at"_s));
    return item;
}

QJsonObject CharityItem::toJson() const {
    QJsonArray pictures;
    for (const QString& address : images)
        pictures.append(address);
    // Empty optionals are written as null, so the keys are present in each result. A new field has
    // to be added both here and in fromJson(): the comparison of items ignores what is missing
    // here, and withInterestCount() would reset it to its default.
    return QJsonObject{
        {u"id"_s, id},
        {u"user_id"_s, userId},
        {u"user_name"_s, userName},
        {u"user_avatar"_s, userAvatar},
        {u"is_verified"_s, isVerified},
        {u"is_anonymous"_s, isAnonymous},
        {u"title"_s, title},
        {u"description"_s, description},
        {u"type"_s, charity::toString(type)},
        {u"category"_s, charity::toString(category)},
        {u"condition"_s, charity::toString(condition)},
        {u"delivery_method"_s, charity::toString(deliveryMethod)},
        {u"city"_s, city},
        {u"country"_s, country},
        {u"phone_number"_s, phoneNumber ? QJsonValue(*phoneNumber) : QJsonValue()},
        {u"images"_s, pictures},
        {u"is_urgent"_s, isUrgent},
        {u"is_completed"_s, isCompleted},
        {u"is_active"_s, isActive},
        {u"interest_count"_s, interestCount},
        {u"created_at"_s, isoUtc(createdAt)},
        {u"completed_at"_s, completedAt ? QJsonValue(isoUtc(*completedAt)) : QJsonValue()},
    };
}

// Tests the largest unit first and divides whole numbers, so the rest is dropped: 200000 seconds
// show as 2 days, 7199 as 1 hour and 59 as now. A creation time after now, as with a clock that
// runs behind, also shows as now. Days are the largest unit, so 400 days stay 400.
QString CharityItem::formattedTime(const QDateTime& now) const {
    const qint64 seconds = createdAt.secsTo(now);
    if (seconds <= 0)
        return u"الآن"_s;
    if (seconds >= 86400)
        return u"منذ "_s + QString::number(seconds / 86400) + u" يوم"_s;
    if (seconds >= 3600)
        return u"منذ "_s + QString::number(seconds / 3600) + u" ساعة"_s;
    if (seconds >= 60)
        return u"منذ "_s + QString::number(seconds / 60) + u" دقيقة"_s;
    return u"الآن"_s;
}

// Replaces one key of the map form and reads it back. The count itself is not checked, so a
// negative one is kept. The times of the copy come back in UTC, at the same instants to the
// millisecond.
CharityItem CharityItem::withInterestCount(int count) const {
    QJsonObject map = toJson();
    map.insert(u"interest_count"_s, count);
    return fromJson(map);
}

} // namespace halvio
