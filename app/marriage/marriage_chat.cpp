/*
 * Converts a chat row between JSON and MarriageChat and works out the texts shown for the other
 * member and for elapsed time. Reading takes the three display fields when the row has them, but
 * writing leaves them out, so a round trip through toJson drops them.
 */
#include "app/marriage/marriage_chat.h"

#include "app/marriage/marriage_row_reader.h"

using namespace Qt::StringLiterals;

namespace halvio {

MarriageChat MarriageChat::fromJson(const QJsonObject& json) {
    const MarriageRowReader row(json);
    MarriageChat c;
    c.id = row.text(u"id"_s);
    c.contact_request_id = row.text(u"contact_request_id"_s);
    c.user1_id = row.text(u"user1_id"_s);
    c.user2_id = row.text(u"user2_id"_s);
    c.created_at = row.time(u"created_at"_s);
    c.updated_at = row.time(u"updated_at"_s);
    c.last_message_at = row.time(u"last_message_at"_s);
    c.is_active = row.flag(u"is_active"_s, true);
    c.last_message = row.maybeText(u"last_message"_s);
    c.other_user_name = row.maybeText(u"other_user_name"_s);
    c.other_user_avatar = row.maybeText(u"other_user_avatar"_s);
    return c;
}

QJsonObject MarriageChat::toJson() const {
    return {
        {u"id"_s, id},
        {u"contact_request_id"_s, contact_request_id},
        {u"user1_id"_s, user1_id},
        {u"user2_id"_s, user2_id},
        {u"created_at"_s, MarriageRowReader::timeText(created_at)},
        {u"updated_at"_s, MarriageRowReader::timeText(updated_at)},
        {u"last_message_at"_s, MarriageRowReader::timeText(last_message_at)},
        {u"is_active"_s, is_active},
    };
}

// A looked-up name wins. Without one the label names the position `me` does not hold: user1 sees
// the label for the second user, and any other id sees the one for the first.
QString MarriageChat::getOtherUserName(const QString& me) const {
    if (other_user_name)
        return *other_user_name;
    return me == user1_id ? u"المستخدم الثاني"_s : u"المستخدم الأول"_s;
}

QString MarriageChat::getFormattedLastMessageTime(const QDateTime& now) const {
    return relativeTime(last_message_at, now);
}

QString MarriageChat::relativeTime(const QDateTime& time, const QDateTime& now) {
    const qint64 seconds = time.secsTo(now);
    // Units are tested from largest to smallest and integer division rounds down, so 90000 seconds
    // gives 1 day and 7199 seconds gives 1 hour.
    if (seconds >= 86400)
        return u"منذ "_s + QString::number(seconds / 86400) + u" يوم"_s;
    if (seconds >= 3600)
        return u"منذ "_s + QString::number(seconds / 3600) + u" ساعة"_s;
    if (seconds < 60)
        return u"الآن"_s;
    return u"منذ "_s + QString::number(seconds / 60) + u" دقيقة"_s;
}

} // namespace halvio
