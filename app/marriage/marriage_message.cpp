/*
 * Converts a chat message between its JSON row and MarriageMessage, and formats its time for
 * display. Type names go both ways through one table, so reading and writing agree.
 */
#include "app/marriage/marriage_message.h"

#include "app/core/name_table.h"
#include "app/marriage/marriage_row_reader.h"

#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The first is what an unknown type reads as.
constexpr std::array<NameEntry<MessageType>, 3> kTypes{
    {{MessageType::text, u"text"}, {MessageType::image, u"image"}, {MessageType::file, u"file"}}};

} // namespace

QString messageTypeName(MessageType t) {
    return toName(kTypes, t);
}

MessageType messageTypeFromName(const QString& name) {
    return fromNames(kTypes, name);
}

MarriageMessage MarriageMessage::fromJson(const QJsonObject& json) {
    const MarriageRowReader row(json);
    MarriageMessage m;
    m.id = row.text(u"id"_s);
    m.chat_id = row.text(u"chat_id"_s);
    m.sender_id = row.text(u"sender_id"_s);
    m.content = row.text(u"content"_s);
    m.message_type = messageTypeFromName(row.text(u"message_type"_s));
    // A missing file_url stays an empty optional here, and toJson writes it back as an explicit
    // null, so the key is present in the output either way.
    m.file_url = row.maybeText(u"file_url"_s);
    m.created_at = row.time(u"created_at"_s);
    m.is_read = row.flag(u"is_read"_s, false);
    m.is_deleted = row.flag(u"is_deleted"_s, false);
    return m;
}

QJsonObject MarriageMessage::toJson() const {
    return {
        {u"id"_s, id},
        {u"chat_id"_s, chat_id},
        {u"sender_id"_s, sender_id},
        {u"content"_s, content},
        {u"message_type"_s, messageTypeName(message_type)},
        {u"file_url"_s, file_url ? QJsonValue(*file_url) : QJsonValue(QJsonValue::Null)},
        {u"created_at"_s, MarriageRowReader::timeText(created_at)},
        {u"is_read"_s, is_read},
        {u"is_deleted"_s, is_deleted},
    };
}

QString MarriageMessage::getFormattedTime() const {
    // The backend's times carry their zone; the reader sees them on its own clock.
    return clockTime(created_at.toLocalTime().time());
}

QString MarriageMessage::clockTime(const QTime& time) {
    const int h = time.hour();
    // Midnight and noon both show as 12, and only hours above 12 are reduced. So 0:05 becomes
    // "12:05 ص", 12:05 becomes "12:05 م" and 15:07 becomes "3:07 م"; the minute is padded to two
    // digits, the hour is not.
    const int shown = h > 12 ? h - 12 : (h == 0 ? 12 : h);
    return QString::number(shown) + u':' + u"%1"_s.arg(time.minute(), 2, 10, QChar(u'0')) + u' ' +
           (h < 12 ? u"ص"_s : u"م"_s);
}

} // namespace halvio
