/*
 * Reads a JSON row into a PropertyMessage and checks it only afterwards: an empty id or invalid
 * time drops it, while empty content, chat id or sender id still passes.
 */
#include "app/real_estate/property_message.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<PropertyMessage> PropertyMessage::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    PropertyMessage m;
    m.id = row.text(u"id"_s);
    m.chatId = row.text(u"chat_id"_s);
    m.senderId = row.text(u"sender_id"_s);
    m.content = row.text(u"content"_s);
    m.isRead = row.flag(u"is_read"_s);
    m.createdAt = row.time(u"created_at"_s);
    if (m.id.isEmpty() || !m.createdAt.isValid())
        return std::nullopt;
    return m;
}

} // namespace halvio
