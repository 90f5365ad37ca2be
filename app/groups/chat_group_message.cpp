/*
 * Reads a group message from its JSON row and writes the smaller row kept for offline use. fromMap
 * refuses a row whose time, content or type has the wrong form, and toCacheMap produces a row that
 * fromMap accepts again, so both must agree on keys and formats.
 */
#include "app/groups/chat_group_message.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
QString anyText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}
} // namespace

std::optional<ChatGroupMessage> ChatGroupMessage::fromMap(const QJsonObject& row) {
    // A null created_at counts as missing and falls back to createdAt. Whichever is used must be
    // text.
    QJsonValue created = row.value(u"created_at"_s);
    if (created.isUndefined() || created.isNull())
        created = row.value(u"createdAt"_s);
    if (!created.isString())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(created.toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    const QJsonValue content = row.value(u"content"_s);
    const QJsonValue type = row.value(u"message_type"_s);
    // Missing or null is allowed and gives empty content or the default type "text"; a number or
    // an object rejects the whole row.
    if ((!content.isUndefined() && !content.isNull() && !content.isString()) ||
        (!type.isUndefined() && !type.isNull() && !type.isString()))
        return std::nullopt;
    ChatGroupMessage m;
    m.id = anyText(row.value(u"id"_s));
    m.groupId = anyText(row.value(u"group_id"_s));
    m.senderId = anyText(row.value(u"sender_id"_s));
    m.content = content.toString();
    if (type.isString())
        m.messageType = type.toString();
    // toObject() gives an empty object when attachments is missing or an array, so the name simply
    // stays empty.
    m.fileName = row.value(u"attachments"_s).toObject().value(u"name"_s).toString();
    m.createdAt = at;
    return m;
}

QJsonObject ChatGroupMessage::toCacheMap() const {
    QJsonObject m{{u"id"_s, id},
                  {u"group_id"_s, groupId},
                  {u"sender_id"_s, senderId},
                  {u"content"_s, content},
                  {u"message_type"_s, messageType},
                  {u"created_at"_s, createdAt.toString(Qt::ISODateWithMs)}};
    // Of the attachments just the name is kept, in the nested place where fromMap looks for it; a
    // reply reference is not carried over.
    if (!fileName.isEmpty())
        m.insert(u"attachments"_s, QJsonObject{{u"name"_s, fileName}});
    return m;
}

} // namespace halvio
