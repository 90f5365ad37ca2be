/*
 * Converts a category between its JSON row and the struct. Reading notes wrong types in one flag
 * and refuses the row at the end, while a bad subcategory refuses it at once. Writing leaves
 * subcategories out, so a round trip loses them.
 */
#include "app/marketplace/product_category.h"

#include "app/core/json_row.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Folds null into undefined, giving `fromMap` a single test for "no value".
QJsonValue presentValue(const JsonRow& row, const QString& key) {
    const QJsonValue v = row.value(key);
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

} // namespace

std::optional<ProductCategory> ProductCategory::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    ProductCategory c;
    bool ok = true;
    // A wrong type clears `ok` and reading goes on; the half-filled object is dropped at the end.
    const auto text = [&](const QString& key, const QString& fallback) {
        const QJsonValue v = presentValue(row, key);
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            ok = false;
        return v.toString();
    };
    c.id = text(u"id"_s, {});
    c.nameAr = text(u"name_ar"_s, {});
    c.nameEn = text(u"name_en"_s, {});
    c.icon = text(u"icon"_s, {});
    c.color = text(u"color"_s, u"#2196F3"_s);
    // Stays unset without a value, which differs from an empty id.
    if (const QJsonValue parent = presentValue(row, u"parent_id"_s); !parent.isUndefined())
        c.parentId = text(u"parent_id"_s, {});
    if (const QJsonValue active = presentValue(row, u"is_active"_s); !active.isUndefined()) {
        ok = ok && active.isBool();
        c.isActive = active.toBool(true);
    }
    if (const QJsonValue order = presentValue(row, u"sort_order"_s); !order.isUndefined()) {
        // JSON numbers arrive as doubles: 3.0 passes, 3.5 refuses the row.
        ok = ok && order.isDouble() && std::trunc(order.toDouble()) == order.toDouble();
        c.sortOrder = qint64(order.toDouble());
    }
    const QJsonValue created = presentValue(row, u"created_at"_s);
    // A default QDateTime is invalid, so a missing or non-string date fails the next check.
    c.createdAt = created.isString() ? row.time(u"created_at"_s) : QDateTime();
    ok = ok && c.createdAt.isValid();
    if (const QJsonValue subs = presentValue(row, u"subcategories"_s); !subs.isUndefined()) {
        if (!subs.isArray())
            return std::nullopt;
        QList<ProductCategory> list;
        for (const QJsonValue& item : subs.toArray()) {
            // Recursion applies the same rules at any depth; one unreadable child refuses its
            // parent as well.
            const std::optional<ProductCategory> sub =
                item.isObject() ? fromMap(item.toObject()) : std::nullopt;
            if (!sub)
                return std::nullopt;
            list.append(*sub);
        }
        c.subcategories = list;
    }
    if (!ok)
        return std::nullopt;
    return c;
}

// Writes the time in UTC with milliseconds, and an unset parent as null, which `fromMap` reads as
// unset again.
QJsonObject ProductCategory::toMap() const {
    return {{u"id"_s, id},
            {u"name_ar"_s, nameAr},
            {u"name_en"_s, nameEn},
            {u"icon"_s, icon},
            {u"color"_s, color},
            {u"parent_id"_s, parentId ? QJsonValue(*parentId) : QJsonValue(QJsonValue::Null)},
            {u"is_active"_s, isActive},
            {u"sort_order"_s, sortOrder},
            {u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)}};
}

} // namespace halvio
