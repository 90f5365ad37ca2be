/*
 * Converts a message between its JSON row and the object, with the same keys both ways; gaps in a
 * row are filled when it is read.
 */
#include "app/notifications/system_message.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

SystemMessage SystemMessage::fromJson(const QJsonObject& map, const QDateTime& now) {
    const JsonRow row(map);
    SystemMessage m;
    m.id = row.text(u"id");
    m.title = row.text(u"title");
    m.content = row.text(u"content");
    m.senderName = row.text(u"sender_name", u"فريق هالفيو"_s);
    m.senderAvatar = row.text(u"sender_avatar");
    m.targetUserId = row.maybeText(u"target_user_id");
    // An invalid time is replaced by `now`, so the message still has a place in time.
    const QDateTime at = row.time(u"created_at");
    m.createdAt = at.isValid() ? at : now;
    m.isRead = row.flag(u"is_read");
    m.type = row.text(u"type", u"general"_s);
    // Metadata of another JSON kind, such as a string or null, is left unset.
    if (map.value(u"metadata"_s).isObject())
        m.metadata = map.value(u"metadata"_s).toObject();
    return m;
}

// Unset optionals are written as null, and a time of 15:04:05.120 at +03:00 is written as
// 12:04:05.120Z.
QJsonObject SystemMessage::toJson() const {
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"content"_s, content},
            {u"sender_name"_s, senderName},
            {u"sender_avatar"_s, senderAvatar},
            {u"target_user_id"_s, targetUserId ? QJsonValue(*targetUserId) : QJsonValue()},
            {u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)},
            {u"is_read"_s, isRead},
            {u"type"_s, type},
            {u"metadata"_s, metadata ? QJsonValue(*metadata) : QJsonValue()}};
}

} // namespace halvio
