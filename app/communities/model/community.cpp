/*
 * Converts a community between its JSON form and the Community struct. fromMap reads fields
 * through small helpers that give a missing or null value a fallback but throw
 * std::invalid_argument on a wrong type, so a malformed row is refused as a whole. toMap writes a
 * flat object that fromMap can read back.
 */
#include "app/communities/model/community.h"

#include <QJsonArray>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Being noreturn, it lets the helpers below carry on after a failed check without a return of
// their own.
[[noreturn]] void refuse(const char* what) {
    throw std::invalid_argument(what);
}

// Accepts ids sent as text or as numbers, so 42 and "42" both become "42". A missing or null id
// gives an empty string and does not throw.
QString idText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

// An empty string counts as present and is returned as such; only a missing or null value gives
// nullopt.
std::optional<QString> optionalText(const QJsonObject& map, const QString& key) {
    const QJsonValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        refuse("a community text column holds another type");
    return v.toString();
}

// Only real JSON booleans pass; a 0 or 1 is refused.
bool flag(const QJsonObject& map, const QString& key, bool fallback) {
    const QJsonValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isBool())
        refuse("a community flag holds another type");
    return v.toBool();
}

// toInteger gives 0 for a fractional number, so 2.5 differs from its integer form and is refused,
// while 3.0 passes as 3.
int count(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()) || v.toInteger() < 0)
        refuse("a member count is no whole number");
    return int(v.toInteger());
}

QJsonValue nullable(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace

Community Community::fromMap(const QJsonObject& map) {
    Community c;
    // A nested count such as [{"count": 12}] wins over members_count. An empty array falls through
    // to the flat column.
    const QJsonValue members = map.value(u"members"_s);
    if (members.isArray() && !members.toArray().isEmpty())
        c.memberCount = count(members.toArray().first().toObject().value(u"count"_s));
    else if (!map.value(u"members_count"_s).isNull())
        c.memberCount = count(map.value(u"members_count"_s));
    c.id = idText(map.value(u"id"_s));
    c.ownerId = idText(map.value(u"owner_id"_s));
    c.name = optionalText(map, u"name"_s).value_or(QString());
    c.description = optionalText(map, u"description"_s);
    c.category = optionalText(map, u"category"_s);
    c.coverUrl = optionalText(map, u"cover_url"_s);
    c.avatarUrl = optionalText(map, u"avatar_url"_s);
    c.isPrivate = flag(map, u"is_private"_s, false);
    c.isArchived = flag(map, u"is_archived"_s, false);
    c.isDisabled = flag(map, u"is_disabled"_s, false);
    c.allowMemberPosts = flag(map, u"allow_member_posts"_s, true);
    c.requireApproval = flag(map, u"require_approval"_s, false);
    c.allowComments = flag(map, u"allow_comments"_s, true);
    c.allowInvites = flag(map, u"allow_invites"_s, true);
    // The creation time has no fallback: a missing, non-text or unparsable value refuses the whole
    // community.
    const QJsonValue created = map.value(u"created_at"_s);
    if (!created.isString())
        refuse("a community without a creation time");
    c.createdAt = QDateTime::fromString(created.toString(), Qt::ISODateWithMs);
    if (!c.createdAt.isValid())
        refuse("a community with a malformed creation time");
    c.postPermission = optionalText(map, u"post_permission"_s).value_or(u"members"_s);
    c.joinType = optionalText(map, u"join_type"_s).value_or(u"open"_s);
    return c;
}

// The count goes out as members_count, never as a nested array, and ids go out as text even if
// they arrived as numbers. Absent optional texts keep their key with an explicit null.
QJsonObject Community::toMap() const {
    return QJsonObject{
        {u"id"_s, id},
        {u"owner_id"_s, ownerId},
        {u"name"_s, name},
        {u"description"_s, nullable(description)},
        {u"category"_s, nullable(category)},
        {u"cover_url"_s, nullable(coverUrl)},
        {u"avatar_url"_s, nullable(avatarUrl)},
        {u"is_private"_s, isPrivate},
        {u"is_archived"_s, isArchived},
        {u"is_disabled"_s, isDisabled},
        {u"created_at"_s, createdAt.toString(Qt::ISODateWithMs)},
        {u"members_count"_s, memberCount},
        {u"allow_member_posts"_s, allowMemberPosts},
        {u"require_approval"_s, requireApproval},
        {u"allow_comments"_s, allowComments},
        {u"allow_invites"_s, allowInvites},
        {u"post_permission"_s, postPermission},
        {u"join_type"_s, joinType},
    };
}

} // namespace halvio
