/*
 * Turns a notification item into a JSON object for the cache and back, and counts the people
 * behind an item. toCacheMap and fromCacheMap rely on the same key names, so a key renamed on one
 * side alone comes back as its default. Reading is lenient: a member of the wrong type gets a
 * default, and an entry is refused only when the value is no object.
 */
#include "app/notifications/app_notification.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString cachedText(const QJsonObject& map, const QString& key, const QString& fallback = {}) {
    const QJsonValue v = map.value(key);
    return v.isString() ? v.toString() : fallback;
}

QStringList cachedList(const QJsonObject& map, const QString& key) {
    QStringList out;
    for (const QJsonValue& v : map.value(key).toArray())
        if (v.isString())
            out.append(v.toString());
    return out;
}

} // namespace

int AppNotification::reactorCount() const {
    // An item made from one row has no reactorIds, so its ids give the count. Three likes from two
    // senders give 2, because reactorIds holds distinct senders.
    return static_cast<int>(reactorIds.isEmpty() ? ids.size() : reactorIds.size());
}

QJsonObject AppNotification::toCacheMap() const {
    QJsonObject map;
    map.insert(u"id"_s, id);
    map.insert(u"sender_id"_s, senderId);
    map.insert(u"sender_name"_s, senderName);
    map.insert(u"sender_avatar"_s, senderAvatar);
    map.insert(u"sender_is_new"_s, senderIsNew);
    map.insert(u"type"_s, type);
    // Null fails the isString and isObject checks in fromCacheMap, so an absent ref_id or data
    // comes back as absent and not as an empty value.
    map.insert(u"ref_id"_s, refId ? QJsonValue(*refId) : QJsonValue(QJsonValue::Null));
    map.insert(u"data"_s, data ? QJsonValue(*data) : QJsonValue(QJsonValue::Null));
    map.insert(u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs));
    map.insert(u"read"_s, read);
    map.insert(u"ids"_s, QJsonArray::fromStringList(ids));
    map.insert(u"reactor_ids"_s, QJsonArray::fromStringList(reactorIds));
    return map;
}

std::optional<AppNotification> AppNotification::fromCacheMap(const QJsonValue& value,
                                                             const QDateTime& now) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject map = value.toObject();
    AppNotification n;
    n.id = cachedText(map, u"id"_s);
    n.senderId = cachedText(map, u"sender_id"_s);
    n.senderName = cachedText(map, u"sender_name"_s);
    n.senderAvatar = cachedText(map, u"sender_avatar"_s);
    n.senderIsNew = map.value(u"sender_is_new"_s).toBool(false);
    n.type = cachedText(map, u"type"_s, u"app"_s);
    if (map.value(u"ref_id"_s).isString())
        n.refId = map.value(u"ref_id"_s).toString();
    if (map.value(u"data"_s).isObject())
        n.data = map.value(u"data"_s).toObject();
    const QDateTime at = QDateTime::fromString(cachedText(map, u"created_at"_s), Qt::ISODateWithMs);
    // A missing or unreadable time becomes the caller's now, so createdAt stays valid for sorting
    // and display.
    n.createdAt = at.isValid() ? at : now;
    n.read = map.value(u"read"_s).toBool(false);
    n.ids = cachedList(map, u"ids"_s);
    n.reactorIds = cachedList(map, u"reactor_ids"_s);
    return n;
}

} // namespace halvio
