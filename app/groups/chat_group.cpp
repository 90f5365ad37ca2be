/*
 * Converts a group between its stored JSON row and a ChatGroup. fromMap is lenient: it takes some
 * fields under either of two spellings, turns numbers into text and leaves the class defaults
 * where values are missing; an unreadable creation time is what makes it reject a row. toMap
 * writes one fixed snake_case form that fromMap can read back, and toJson is that form as compact
 * text.
 */
#include "app/groups/chat_group.h"

#include "app/core/json_row.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The text form of whatever value is there (numbers included); empty when absent.
QString anyText(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isString())
        return v.toString();
    // Seventeen significant digits are enough to give a double back exactly, and the 'g' format
    // prints a whole number such as 42 without a decimal part.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    return {};
}

// Missing, null and unreadable times all come back as none, so a caller cannot tell them apart.
std::optional<QDateTime> timeOf(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(
        v.isString() ? v.toString() : v.toVariant().toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QString utcText(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

std::optional<ChatGroup> ChatGroup::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    const QJsonValue created = row.value({u"created_at", u"createdAt"});
    const auto createdAt = timeOf(created);
    if (!createdAt)
        return std::nullopt;
    ChatGroup g;
    g.createdAt = *createdAt;
    g.id = anyText(map, u"id"_s);
    g.name = row.text(u"name");
    g.description = row.text(u"description");
    // avatar_url wins whenever it is text, even empty text; a null or missing one falls back to
    // avatarUrl, and to empty if that is no text either.
    g.avatarUrl = map.value(u"avatar_url"_s).isString() ? map.value(u"avatar_url"_s).toString()
                                                        : map.value(u"avatarUrl"_s).toString();
    // The choice rests on the key being present, not on its value: ownerId is read when the row
    // has no owner_id key.
    g.ownerId = anyText(map, map.contains(u"owner_id"_s) ? u"owner_id"_s : u"ownerId"_s);
    // A missing or null value keeps the class default, here "private". The two permissions below
    // follow the same rule.
    if (map.contains(u"privacy"_s) && !map.value(u"privacy"_s).isNull())
        g.privacy = anyText(map, u"privacy"_s);
    // Two schemas: is_disabled, or only its negation is_active.
    g.isDisabled = map.value(u"is_disabled"_s).toBool(false) ||
                   (map.value(u"is_active"_s).isBool() && !map.value(u"is_active"_s).toBool());
    g.isArchived = map.value(u"is_archived"_s).toBool(false);
    g.archivedAt = timeOf(map.value(u"archived_at"_s));
    if (map.contains(u"message_permission"_s) && !map.value(u"message_permission"_s).isNull())
        g.messagePermission = anyText(map, u"message_permission"_s);
    if (map.contains(u"invite_permission"_s) && !map.value(u"invite_permission"_s).isNull())
        g.invitePermission = anyText(map, u"invite_permission"_s);
    // Compared with a literal false so that a missing or null key leaves the setting on; toBool()
    // without a default would turn it off. The next setting works the same way.
    g.showInSearch = map.value(u"show_in_search"_s) != QJsonValue(false);
    g.allowExternalInviteLinks = map.value(u"allow_external_invite_links"_s) != QJsonValue(false);
    const QJsonValue questions = map.value(u"join_questions"_s);
    if (questions.isArray()) {
        // Questions that are not text are turned into it, so 5 becomes "5". Blank ones are
        // dropped, while kept ones retain their outer spaces.
        for (const QJsonValue& q : questions.toArray()) {
            const QString text = q.isNull()     ? QString()
                                 : q.isString() ? q.toString()
                                                : q.toVariant().toString();
            if (!text.trimmed().isEmpty())
                g.joinQuestions.append(text);
        }
    }
    g.lastActivityAt = timeOf(map.value(u"last_activity_at"_s));
    return g;
}

// Each key is written on every call, with an explicit null for an unset time, which timeOf reads
// back as none. is_disabled alone carries the disabled state, whichever schema it was read from.
QJsonObject ChatGroup::toMap() const {
    QJsonObject m;
    m.insert(u"id"_s, id);
    m.insert(u"name"_s, name);
    m.insert(u"description"_s, description);
    m.insert(u"avatar_url"_s, avatarUrl);
    m.insert(u"owner_id"_s, ownerId);
    m.insert(u"privacy"_s, privacy);
    m.insert(u"is_disabled"_s, isDisabled);
    m.insert(u"is_archived"_s, isArchived);
    m.insert(u"archived_at"_s, archivedAt ? QJsonValue(utcText(*archivedAt)) : QJsonValue());
    m.insert(u"message_permission"_s, messagePermission);
    m.insert(u"invite_permission"_s, invitePermission);
    m.insert(u"show_in_search"_s, showInSearch);
    m.insert(u"allow_external_invite_links"_s, allowExternalInviteLinks);
    m.insert(u"join_questions"_s, QJsonArray::fromStringList(joinQuestions));
    m.insert(u"created_at"_s, utcText(createdAt));
    m.insert(u"last_activity_at"_s,
             lastActivityAt ? QJsonValue(utcText(*lastActivityAt)) : QJsonValue());
    return m;
}

QString ChatGroup::toJson() const {
    return QString::fromUtf8(QJsonDocument(toMap()).toJson(QJsonDocument::Compact));
}

} // namespace halvio
