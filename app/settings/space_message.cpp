/*
 * Converts support messages between JSON rows and SpaceMessage values. Reading goes through small
 * helpers that treat a missing key and a null alike but throw std::invalid_argument on a value of
 * the wrong kind. fromJson lets that exception through, while listFromRows catches it for each
 * row, so one bad row does not cost the whole list.
 */
#include "app/settings/space_message.h"

#include <QJsonArray>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The fallback covers only missing and null values; an empty string is kept as it is. With the
// status field, null gives "new", "" stays "" and the number 5 throws.
QString textOf(const QJsonObject& row, const QString& key, const QString& fallback = {}) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        throw std::invalid_argument("support message: " + key.toStdString() + " is not text");
    return v.toString();
}

// Keeps "no value" apart from an empty text, which textOf alone would merge.
std::optional<QString> optionalText(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return textOf(row, key);
}

std::optional<QDateTime> optionalTime(const QJsonObject& row, const QString& key) {
    const std::optional<QString> text = optionalText(row, key);
    if (!text)
        return std::nullopt;
    QDateTime t = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // Text that does not parse is an error, not an absent time, so "yesterday" throws while null
    // gives nullopt.
    if (!t.isValid())
        throw std::invalid_argument("support message: " + key.toStdString() + " is no time");
    return t;
}

// Writes milliseconds, in the same format optionalTime reads.
QString isoText(const QDateTime& t) {
    return t.toString(Qt::ISODateWithMs);
}

} // namespace

// No key is required: an empty object gives empty texts, the status "new" and the current time as
// its creation time. Only a value of the wrong kind makes it throw.
SpaceMessage SpaceMessage::fromJson(const QJsonObject& row) {
    SpaceMessage m;
    m.id = textOf(row, u"id"_s);
    m.spaceId = textOf(row, u"space_id"_s);
    m.page = textOf(row, u"page"_s);
    m.senderName = textOf(row, u"sender_name"_s);
    m.senderEmail = optionalText(row, u"sender_email"_s);
    m.senderId = optionalText(row, u"sender_id"_s);
    m.content = textOf(row, u"content"_s);
    m.createdAt = optionalTime(row, u"created_at"_s).value_or(QDateTime::currentDateTime());
    m.status = textOf(row, u"status"_s, u"new"_s);
    m.reply = optionalText(row, u"reply"_s);
    m.repliedAt = optionalTime(row, u"replied_at"_s);
    return m;
}

// Absent optional values are written as explicit nulls, so their keys are still present in the
// object.
QJsonObject SpaceMessage::toJson() const {
    QJsonObject o;
    o.insert(u"id"_s, id);
    o.insert(u"space_id"_s, spaceId);
    o.insert(u"page"_s, page);
    o.insert(u"sender_name"_s, senderName);
    o.insert(u"sender_email"_s, senderEmail ? QJsonValue(*senderEmail) : QJsonValue());
    o.insert(u"content"_s, content);
    o.insert(u"created_at"_s, isoText(createdAt));
    o.insert(u"status"_s, status);
    o.insert(u"reply"_s, reply ? QJsonValue(*reply) : QJsonValue());
    o.insert(u"replied_at"_s, repliedAt ? QJsonValue(isoText(*repliedAt)) : QJsonValue());
    return o;
}

// Keeps the order of the good rows and counts the others. For [{}, 3, {"id": 5}] it returns one
// message and sets skipped to 2: the 3 is no object, and the id is not text. The counter is
// optional and is overwritten, not added to.
QList<SpaceMessage> SpaceMessage::listFromRows(const QJsonArray& rows, int* skipped) {
    QList<SpaceMessage> out;
    out.reserve(rows.size());
    int bad = 0;
    for (const QJsonValue& row : rows) {
        if (!row.isObject()) {
            ++bad;
            continue;
        }
        try {
            out.append(fromJson(row.toObject()));
        } catch (const std::invalid_argument&) {
            ++bad;
        }
    }
    if (skipped)
        *skipped = bad;
    return out;
}

} // namespace halvio
