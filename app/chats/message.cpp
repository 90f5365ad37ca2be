/*
 * Builds messages from two JSON forms, a backend row and the chat's local copy, and writes the
 * second form. Both readers reject the whole message when a value they depend on is unreadable,
 * instead of returning a half-filled one. toCacheMap writes the snake_case keys that fromCacheMap
 * reads, so the two must change together. The replied-to message itself is not written, only its
 * id, so it has to be attached again after reading the copy.
 */
#include "app/chats/message.h"

#include "app/core/json_row.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Wraps the value in a one-key object so that JsonRow does the parsing; a value that is not a
// string, or not a valid time, gives none.
std::optional<QDateTime> parsedTime(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QDateTime t = JsonRow(QJsonObject{{u"t"_s, value}}).time(u"t");
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// An empty string counts as absent, so a row with an empty media_url yields a message without
// media.
std::optional<QString> optionalText(const QJsonValue& value) {
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

// The first of `keys` that holds a value (null counts as absent).
QJsonValue firstOf(const QJsonObject& map, std::initializer_list<QStringView> keys) {
    // The order of the keys decides: given media_url and mediaUrl, a null media_url falls through
    // to mediaUrl, but a set one wins over it.
    for (QStringView key : keys) {
        const QJsonValue v = map.value(key);
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

QString Message::pendingIdPrefix() {
    return u"local_"_s;
}

std::optional<Message> Message::fromRow(const QJsonObject& row) {
    const QJsonValue chat = row.value(u"chat_id"_s);
    const QJsonValue sender = row.value(u"sender_id"_s);
    const std::optional<QDateTime> created = parsedTime(row.value(u"created_at"_s));
    if (!chat.isString() || !sender.isString() || !created)
        return std::nullopt;
    Message m;
    const JsonRow r(row);
    m.id = r.text(u"id");
    m.chatId = chat.toString();
    m.senderId = sender.toString();
    m.content = r.text(u"content");
    // media_type wins and type only stands in when it is null or missing: {"media_type": null,
    // "type": "image"} gives Image. With neither, the name is empty and the kind becomes Text.
    const QJsonValue kind = row.value(u"media_type"_s).isNull() || !row.contains(u"media_type"_s)
                                ? row.value(u"type"_s)
                                : row.value(u"media_type"_s);
    m.type = mediaTypeFromName(kind.toVariant().toString());
    m.mediaUrl = optionalText(row.value(u"media_url"_s));
    m.replyToId = optionalText(row.value(u"reply_to_id"_s));
    m.createdAt = *created;
    const QJsonValue read = row.value(u"read_at"_s);
    // No read_at means unread, but one that is present and unreadable drops the message, so it is
    // never passed on as unread by mistake.
    if (!read.isNull() && !read.isUndefined()) {
        m.readAt = parsedTime(read);
        if (!m.readAt)
            return std::nullopt;
    }
    // Unlike read_at, an unreadable edit time is simply left out and the message is kept.
    m.editedAt = parsedTime(row.value(u"edited_at"_s));
    return m;
}

// Times are written in UTC with milliseconds, which keeps apart messages created within the same
// second. Missing values are written as null, which firstOf treats as absent on reading.
QJsonObject Message::toCacheMap() const {
    QJsonObject counts;
    for (auto it = reactionCounts.cbegin(); it != reactionCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    auto orNull = [](const std::optional<QString>& v) {
        return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{
        {u"id"_s, id},
        {u"chat_id"_s, chatId},
        {u"sender_id"_s, senderId},
        {u"content"_s, content},
        {u"type"_s, mediaTypeName(type)},
        {u"media_url"_s, orNull(mediaUrl)},
        {u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)},
        {u"read_at"_s,
         readAt ? QJsonValue(readAt->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue()},
        {u"reply_to_id"_s, orNull(replyToId)},
        {u"reaction_counts"_s, counts},
        {u"current_user_reaction"_s, orNull(currentUserReaction)},
    };
}

std::optional<Message> Message::fromCacheMap(const QJsonObject& map, const QString& screenChatId) {
    // Separates two cases: an absent or null value takes the fallback, while a value of another
    // type gives none and so fails the whole element. A missing id or sender therefore becomes an
    // empty string, not an error.
    auto text = [&](std::initializer_list<QStringView> keys,
                    const QString& fallback) -> std::optional<QString> {
        const QJsonValue v = firstOf(map, keys);
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            return std::nullopt; // a value of the wrong kind makes the element unreadable
        return v.toString();
    };
    Message m;
    const auto id = text({u"id"}, {});
    const auto chat = text({u"chat_id", u"chatId"}, screenChatId);
    const auto sender = text({u"sender_id", u"senderId"}, {});
    const auto content = text({u"content"}, {});
    // Here type is tried first, since that is the key toCacheMap writes; fromRow prefers
    // media_type.
    const auto kind = text({u"type", u"media_type", u"message_type"}, u"text"_s);
    if (!id || !chat || !sender || !content || !kind)
        return std::nullopt;
    m.id = *id;
    m.chatId = *chat;
    m.senderId = *sender;
    m.content = *content;
    m.type = mediaTypeFromName(*kind);
    const QJsonValue media = firstOf(map, {u"media_url", u"mediaUrl"});
    if (!media.isUndefined()) {
        if (!media.isString())
            return std::nullopt;
        m.mediaUrl = media.toString();
    }
    const QJsonValue created = firstOf(map, {u"created_at", u"createdAt"});
    // A missing creation time becomes the current time, whereas one that is present but unreadable
    // rejects the element.
    if (created.isUndefined()) {
        m.createdAt = QDateTime::currentDateTimeUtc();
    } else {
        const auto t = parsedTime(created);
        if (!t)
            return std::nullopt;
        m.createdAt = *t;
    }
    // More lenient than fromRow: an unreadable read time leaves the message unread instead of
    // rejecting it.
    m.readAt = parsedTime(map.value(u"read_at"_s));
    const QJsonValue reply = firstOf(map, {u"reply_to_id", u"replyToId"});
    if (!reply.isUndefined()) {
        if (!reply.isString())
            return std::nullopt;
        m.replyToId = reply.toString();
    }
    const QJsonValue counts = firstOf(map, {u"reaction_counts", u"reactionCounts"});
    if (!counts.isUndefined()) {
        if (!counts.isObject())
            return std::nullopt;
        const QJsonObject o = counts.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            // One count that is not a number rejects the element. toInt gives 0 for a number that
            // is not whole, so 2 stays 2 and 2.5 becomes 0.
            if (!it.value().isDouble())
                return std::nullopt;
            m.reactionCounts.insert(it.key(), it.value().toInt());
        }
    }
    const QJsonValue own = firstOf(map, {u"current_user_reaction", u"currentUserReaction"});
    if (!own.isUndefined()) {
        if (!own.isString())
            return std::nullopt;
        m.currentUserReaction = own.toString();
    }
    return m;
}

// Read times compare as instants, so the same moment in UTC and in local time is equal. A
// difference in the id or creation time alone gives false; a field newly shown in the bubble must
// be added here.
bool Message::showsDifferentlyFrom(const Message& other) const {
    return readAt != other.readAt || reactionCounts != other.reactionCounts ||
           currentUserReaction != other.currentUserReaction || content != other.content ||
           mediaUrl != other.mediaUrl;
}

} // namespace halvio
