/*
 * Turns JSON rows into Space values and back, and makes changed copies of a space. fromJson reads
 * each key through small typed readers that share one rule: an absent or null value gives a
 * default, and a value of the wrong kind throws. The enum fields are the exception and fall back
 * to a default instead. toJson writes rows that fromJson can read, which is how
 * MySpacesPage::withCache stores and restores its lists.
 */
#include "app/spaces/space.h"

#include <QJsonArray>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Does not return, so the readers can go on after a check as if the value were right. The
// exception names the key and derives from std::exception, which withCache catches.
[[noreturn]] void spaceRefuse(const char* key) {
    throw std::invalid_argument(std::string("space row: wrong kind of value for ") + key);
}

// A missing key reads as undefined and an explicit null as null; both count as absent.
bool spaceAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

// An absent value gives an empty string and is not refused; only another kind, such as a number,
// throws.
QString spaceRequiredText(const QJsonObject& map, const char* key) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (spaceAbsent(v))
        return {};
    if (!v.isString())
        spaceRefuse(key);
    return v.toString();
}

// Keeps an absent value apart from an empty string, which comes back as a set value.
std::optional<QString> spaceOptionalText(const QJsonObject& map, const char* key) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (spaceAbsent(v))
        return std::nullopt;
    if (!v.isString())
        spaceRefuse(key);
    return v.toString();
}

qint64 spaceCount(const QJsonObject& map, const char* key) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (spaceAbsent(v))
        return 0;
    // JSON numbers may carry fractions, and toInteger() gives 0 for one that is no whole number.
    // So 12 passes, while 2.5 is compared with 0 and refused. Negative whole numbers pass.
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        spaceRefuse(key);
    return v.toInteger();
}

// Only real booleans are accepted: 1 or the text "true" is refused.
bool spaceFlag(const QJsonObject& map, const char* key) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (spaceAbsent(v))
        return false;
    if (!v.isBool())
        spaceRefuse(key);
    return v.toBool();
}

// An absent time becomes the moment of reading, so two reads of the same row can differ. Text that
// is no ISO date is refused.
QDateTime spaceTime(const QJsonObject& map, const char* key) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (spaceAbsent(v))
        return QDateTime::currentDateTime();
    if (!v.isString())
        spaceRefuse(key);
    const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        spaceRefuse(key);
    // Text without an offset is parsed as local time and stays so. With an offset it is turned
    // into UTC: 12:00+03:00 becomes 09:00 UTC.
    return t.timeSpec() == Qt::LocalTime ? t : t.toUTC();
}

// Writes an unset value as an explicit null, which the readers take as absent again.
QJsonValue spaceOrNull(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// The counterpart of spaceTime: local times are written without an offset and others in UTC with a
// Z, so each is read back in the same form.
QString spaceTimeText(const QDateTime& t) {
    return t.timeSpec() == Qt::LocalTime ? t.toString(Qt::ISODateWithMs)
                                         : t.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Builds a space from one row. Any refused value throws out of the whole call, so the caller gets
// a complete space or none.
Space Space::fromJson(const QJsonObject& map) {
    Space s;
    s.id = spaceRequiredText(map, "id");
    s.ownerId = spaceRequiredText(map, "owner_id");
    s.ownerName = spaceRequiredText(map, "owner_name");
    s.name = spaceRequiredText(map, "name");
    s.description = spaceRequiredText(map, "description");
    s.goal = spaceOptionalText(map, "goal");
    s.username = spaceOptionalText(map, "username");
    // toString() gives an empty text for a value that is not a string, so the enum fields do not
    // throw. Whatever categoryFrom does not recognise becomes other; status and privacy fall back
    // in the same way.
    s.category = SpaceEnums::categoryFrom(map.value(u"category"_s).toString())
                     .value_or(SpaceCategory::other);
    s.profession = spaceOptionalText(map, "profession");
    s.status =
        SpaceEnums::statusFrom(map.value(u"status"_s).toString()).value_or(SpaceStatus::active);
    s.privacy =
        SpaceEnums::privacyFrom(map.value(u"privacy"_s).toString()).value_or(SpacePrivacy::public_);
    // Two keys can carry the cover, and cover_image wins. The second is read only when the first
    // is absent or null; an empty string counts as present. The profile image follows the same
    // pattern.
    s.coverImage = spaceOptionalText(map, "cover_image");
    if (!s.coverImage)
        s.coverImage = spaceOptionalText(map, "cover_url");
    s.profileImage = spaceOptionalText(map, "profile_image");
    if (!s.profileImage)
        s.profileImage = spaceOptionalText(map, "avatar_url");
    s.phoneNumber = spaceOptionalText(map, "phone_number");
    s.email = spaceOptionalText(map, "email");
    s.website = spaceOptionalText(map, "website");
    // An absent object leaves the links empty. Inside it each value must be a string, so a null
    // there is refused although a null in place of the whole object is not.
    const QJsonValue links = map.value(u"social_links"_s);
    if (!spaceAbsent(links)) {
        if (!links.isObject())
            spaceRefuse("social_links");
        const QJsonObject o = links.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it.value().isString())
                spaceRefuse("social_links");
            s.socialLinks.insert(it.key(), it.value().toString());
        }
    }
    // A single entry that is not an object refuses the whole row, not just that entry.
    const QJsonValue sites = map.value(u"websites"_s);
    if (!spaceAbsent(sites)) {
        if (!sites.isArray())
            spaceRefuse("websites");
        for (const QJsonValue& w : sites.toArray()) {
            if (!w.isObject())
                spaceRefuse("websites");
            s.websites.append(Website::fromJson(w.toObject()));
        }
    }
    s.followersCount = spaceCount(map, "followers_count");
    s.postsCount = spaceCount(map, "posts_count");
    s.viewsCount = spaceCount(map, "views_count");
    s.createdAt = spaceTime(map, "created_at");
    s.updatedAt = spaceTime(map, "updated_at");
    s.isFollowing = spaceFlag(map, "is_following");
    s.isOwner = spaceFlag(map, "is_owner");
    s.currentUserRole = spaceOptionalText(map, "current_user_role");
    s.canPost = spaceFlag(map, "can_post");
    s.isVerified = spaceFlag(map, "is_verified");
    s.isGoldVerified = spaceFlag(map, "is_gold_verified");
    return s;
}

// Writes pictures under the first of their two keys only, which is the one fromJson prefers. Enums
// go out as the text of SpaceEnums::toString.
QJsonObject Space::toJson() const {
    QJsonObject links;
    for (auto it = socialLinks.begin(); it != socialLinks.end(); ++it)
        links.insert(it.key(), it.value());
    QJsonArray sites;
    for (const Website& w : websites)
        sites.append(w.toJson());
    return {
        {u"id"_s, id},
        {u"owner_id"_s, ownerId},
        {u"owner_name"_s, ownerName},
        {u"name"_s, name},
        {u"description"_s, description},
        {u"goal"_s, spaceOrNull(goal)},
        {u"username"_s, spaceOrNull(username)},
        {u"category"_s, SpaceEnums::toString(category)},
        {u"profession"_s, spaceOrNull(profession)},
        {u"status"_s, SpaceEnums::toString(status)},
        {u"privacy"_s, SpaceEnums::toString(privacy)},
        {u"cover_image"_s, spaceOrNull(coverImage)},
        {u"profile_image"_s, spaceOrNull(profileImage)},
        {u"phone_number"_s, spaceOrNull(phoneNumber)},
        {u"email"_s, spaceOrNull(email)},
        {u"website"_s, spaceOrNull(website)},
        {u"social_links"_s, links},
        {u"websites"_s, sites},
        {u"followers_count"_s, followersCount},
        {u"posts_count"_s, postsCount},
        {u"views_count"_s, viewsCount},
        {u"created_at"_s, spaceTimeText(createdAt)},
        {u"updated_at"_s, spaceTimeText(updatedAt)},
        {u"current_user_role"_s, spaceOrNull(currentUserRole)},
        {u"can_post"_s, canPost},
        {u"is_verified"_s, isVerified},
        {u"is_gold_verified"_s, isGoldVerified},
    };
}

// Returns a copy in which only the set members of c replace the old values; this space stays
// unchanged. What counts is whether a member is set, not its value, so a followersCount of 0 or an
// empty websites list does replace the old one. An unset member means "keep", so an optional field
// such as username cannot be made unset this way.
Space Space::copyWith(const Changes& c) const {
    Space s = *this;
    if (c.username)
        s.username = c.username;
    if (c.coverImage)
        s.coverImage = c.coverImage;
    if (c.profileImage)
        s.profileImage = c.profileImage;
    if (c.websites)
        s.websites = *c.websites;
    if (c.followersCount)
        s.followersCount = *c.followersCount;
    if (c.postsCount)
        s.postsCount = *c.postsCount;
    if (c.isFollowing)
        s.isFollowing = *c.isFollowing;
    if (c.isOwner)
        s.isOwner = *c.isOwner;
    if (c.currentUserRole)
        s.currentUserRole = c.currentUserRole;
    if (c.canPost)
        s.canPost = *c.canPost;
    if (c.isGoldVerified)
        s.isGoldVerified = *c.isGoldVerified;
    return s;
}

} // namespace halvio
