/*
 * Reads a listing from a JSON object, writes its stored part back, makes altered copies and words
 * the price for display. Reading is all or nothing: each key goes through one small reader that
 * notes a wrong type in a shared flag and carries on, and the whole row is refused at the end if
 * the flag was cleared. A null counts as a missing key throughout, so both take the same default.
 * Writing covers fewer fields than reading, so a listing does not survive the round trip complete.
 */
#include "app/marketplace/marketplace_product.h"

#include "app/core/json_row.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A read of one key that fails the whole row when a present value has the wrong type.
struct StrictRow {
    JsonRow row;
    // Starts true and is only ever cleared, so one bad key condemns the row however many good ones
    // follow.
    bool ok = true;

    // Folds JSON null into Undefined, so the readers below need a single test for "nothing there"
    // and can treat what is left as a value whose type must match.
    QJsonValue present(const QString& key) const {
        const QJsonValue v = row.value(key);
        return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
    }
    std::optional<QString> maybeText(const QString& key) {
        const QJsonValue v = present(key);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isString()) {
            ok = false;
            return std::nullopt;
        }
        return v.toString();
    }
    // A wrong type also yields the fallback, but with ok cleared: a currency of 5 gives "MAD" here
    // and the row is still refused.
    QString text(const QString& key, const QString& fallback = {}) {
        return maybeText(key).value_or(fallback);
    }
    bool flag(const QString& key, bool fallback) {
        const QJsonValue v = present(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool()) {
            ok = false;
            return fallback;
        }
        return v.toBool();
    }
    std::optional<double> maybeReal(const QString& key) {
        const QJsonValue v = present(key);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            ok = false;
            return std::nullopt;
        }
        return v.toDouble();
    }
    std::optional<qint64> maybeInteger(const QString& key) {
        const std::optional<double> d = maybeReal(key);
        if (!d)
            return std::nullopt;
        // Whole numbers written as reals pass (3.0 gives 3) while 3.5 fails the row. The 9.0e15
        // limit lies just under 2^53, up to which a double holds each whole number exactly, and
        // keeps the cast to qint64 in range.
        if (std::trunc(*d) != *d || std::abs(*d) > 9.0e15) {
            ok = false;
            return std::nullopt;
        }
        return qint64(*d);
    }
    std::optional<QStringList> maybeTexts(const QString& key) {
        const QJsonValue v = present(key);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isArray()) {
            ok = false;
            return std::nullopt;
        }
        QStringList out;
        for (const QJsonValue& item : v.toArray()) {
            // One item that is not a string fails the row rather than being skipped. An empty
            // array gives an empty list, which differs from none for a field that stays optional,
            // such as paymentMethods.
            if (!item.isString()) {
                ok = false;
                return std::nullopt;
            }
            out.append(item.toString());
        }
        return out;
    }
    // Stricter than the other readers: a missing or null time clears ok as well, because there is
    // no default to fall back on.
    QDateTime time(const QString& key) {
        const QJsonValue v = present(key);
        const QDateTime t = v.isString() ? row.time(key) : QDateTime();
        if (!t.isValid())
            ok = false;
        return t;
    }
};

// None is written as an explicit null, so the key stays in the object, and present() turns it back
// into none on reading.
QJsonValue orNull(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Converts to UTC before formatting, so the text carries no local offset: 14:00 at +01:00 becomes
// 13:00:00.000Z.
QString isoTime(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

std::optional<MarketplaceProduct> MarketplaceProduct::fromMap(const QJsonObject& map) {
    StrictRow r{JsonRow(map)};
    MarketplaceProduct p;
    p.id = r.text(u"id"_s);
    p.userId = r.text(u"user_id"_s);
    p.categoryId = r.text(u"category_id"_s);
    p.title = r.text(u"title"_s);
    p.description = r.text(u"description"_s);
    p.price = r.maybeReal(u"price"_s).value_or(0);
    p.currency = r.text(u"currency"_s, u"MAD"_s);
    p.isNegotiable = r.flag(u"is_negotiable"_s, false);
    p.isFree = r.flag(u"is_free"_s, false);
    p.isExchange = r.flag(u"is_exchange"_s, false);
    p.city = r.text(u"city"_s);
    p.country = r.text(u"country"_s, u"Morocco"_s);
    p.latitude = r.maybeReal(u"latitude"_s);
    p.longitude = r.maybeReal(u"longitude"_s);
    p.condition = ProductEnums::conditionFromString(r.maybeText(u"condition"_s));
    p.status = ProductEnums::statusFromString(r.maybeText(u"status"_s));
    p.images = r.maybeTexts(u"images"_s).value_or(QStringList());
    p.videoUrl = r.maybeText(u"video_url"_s);
    p.phoneEnabled = r.flag(u"phone_enabled"_s, true);
    p.whatsappEnabled = r.flag(u"whatsapp_enabled"_s, true);
    p.chatEnabled = r.flag(u"chat_enabled"_s, true);
    p.phoneNumber = r.maybeText(u"phone_number"_s);
    p.whatsappNumber = r.maybeText(u"whatsapp_number"_s);
    p.viewsCount = r.maybeInteger(u"views_count"_s).value_or(0);
    p.favoritesCount = r.maybeInteger(u"favorites_count"_s).value_or(0);
    p.contactCount = r.maybeInteger(u"contact_count"_s).value_or(0);
    // Only the outer type is checked; the values inside the object are kept as they came.
    if (const QJsonValue custom = r.present(u"custom_fields"_s); !custom.isUndefined()) {
        if (custom.isObject())
            p.customFields = custom.toObject();
        else
            r.ok = false;
    }
    p.createdAt = r.time(u"created_at"_s);
    p.updatedAt = r.time(u"updated_at"_s);
    p.expiresAt = r.time(u"expires_at"_s);
    p.userName = r.maybeText(u"user_name"_s);
    p.userAvatar = r.maybeText(u"user_avatar"_s);
    p.categoryName = r.maybeText(u"category_name"_s);
    p.categoryIcon = r.maybeText(u"category_icon"_s);
    // Tested for presence first, so a row without the key leaves isFavorited as none. isFavorite()
    // reads none as false, but operator== tells the two apart.
    if (const QJsonValue fav = r.present(u"is_favorited"_s); !fav.isUndefined())
        p.isFavorited = r.flag(u"is_favorited"_s, false);
    p.sellerRating = r.maybeReal(u"seller_rating"_s);
    p.sellerReviewsCount = r.maybeInteger(u"seller_reviews_count"_s);
    p.brand = r.maybeText(u"brand"_s);
    p.address = r.maybeText(u"address"_s);
    p.quantity = r.maybeInteger(u"quantity"_s).value_or(1);
    p.sellerType = r.maybeText(u"seller_type"_s);
    p.deliveryMethod = r.maybeText(u"delivery_method"_s);
    p.deliveryCost = r.maybeReal(u"delivery_cost"_s);
    p.paymentMethods = r.maybeTexts(u"payment_methods"_s);
    p.contactMethod = r.maybeText(u"contact_method"_s);
    // Must come after the last read, since the readers only record a failure. Until here p may
    // hold fallbacks in place of bad values.
    if (!r.ok)
        return std::nullopt;
    return p;
}

// Reading this map back loses what it leaves out: a quantity of 5 returns as 1, and the seller's
// name as none.
QJsonObject MarketplaceProduct::toMap() const {
    QJsonObject m;
    m.insert(u"id"_s, id);
    m.insert(u"user_id"_s, userId);
    m.insert(u"category_id"_s, categoryId);
    m.insert(u"title"_s, title);
    m.insert(u"description"_s, description);
    m.insert(u"price"_s, price);
    m.insert(u"currency"_s, currency);
    m.insert(u"is_negotiable"_s, isNegotiable);
    m.insert(u"is_free"_s, isFree);
    m.insert(u"is_exchange"_s, isExchange);
    m.insert(u"city"_s, city);
    m.insert(u"country"_s, country);
    m.insert(u"latitude"_s, orNull(latitude));
    m.insert(u"longitude"_s, orNull(longitude));
    m.insert(u"condition"_s, ProductEnums::toString(condition));
    m.insert(u"status"_s, ProductEnums::toString(status));
    m.insert(u"images"_s, QJsonArray::fromStringList(images));
    m.insert(u"video_url"_s, orNull(videoUrl));
    m.insert(u"phone_enabled"_s, phoneEnabled);
    m.insert(u"whatsapp_enabled"_s, whatsappEnabled);
    m.insert(u"chat_enabled"_s, chatEnabled);
    m.insert(u"phone_number"_s, orNull(phoneNumber));
    m.insert(u"whatsapp_number"_s, orNull(whatsappNumber));
    m.insert(u"views_count"_s, viewsCount);
    m.insert(u"favorites_count"_s, favoritesCount);
    m.insert(u"contact_count"_s, contactCount);
    m.insert(u"custom_fields"_s, customFields);
    m.insert(u"created_at"_s, isoTime(createdAt));
    m.insert(u"updated_at"_s, isoTime(updatedAt));
    m.insert(u"expires_at"_s, isoTime(expiresAt));
    return m;
}

// None means "keep", so a copy cannot put isFavorited back to none. The arguments go by position,
// favourites first and views third.
MarketplaceProduct MarketplaceProduct::copyWith(std::optional<qint64> favorites,
                                                std::optional<bool> favorited,
                                                std::optional<qint64> views) const {
    MarketplaceProduct copy = *this;
    if (favorites)
        copy.favoritesCount = *favorites;
    if (favorited)
        copy.isFavorited = *favorited;
    if (views)
        copy.viewsCount = *views;
    return copy;
}

// The order of the tests decides: isFree wins over any amount, and a price of 0, which is also
// what a row without a price gets, never reaches the number or the negotiable note.
QString MarketplaceProduct::formattedPrice() const {
    if (isFree)
        return u"مجاني"_s;
    if (price == 0)
        return u"السعر عند الاتفاق"_s;
    // Decimals show only when there is a fraction: 1500 gives "1500 MAD" and 12.5 gives "12.50
    // MAD".
    const bool whole = std::trunc(price) == price;
    QString text = QString::number(price, 'f', whole ? 0 : 2) + u' ' + currency;
    if (isNegotiable)
        text += u" (قابل للتفاوض)"_s;
    return text;
}

} // namespace halvio
