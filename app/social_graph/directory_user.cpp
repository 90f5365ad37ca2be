/*
 * Turns a backend row into a DirectoryUser and a user back into a smaller JSON object for the
 * cache. Parsing rejects a row without an id, replaces a blank name and keeps absent counts apart
 * from zero.
 */
#include "app/social_graph/directory_user.h"

#include "app/core/json_row.h"
#include "app/social_graph/follow_person.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<DirectoryUser> DirectoryUser::fromMap(const QJsonObject& map,
                                                    const QDateTime& newSince) {
    const JsonRow row(map);
    DirectoryUser u;
    u.id = row.text(u"id");
    if (u.id.isEmpty())
        return std::nullopt;
    u.name = row.text(u"name");
    // Trimming is just for the test: a name of spaces gets the fallback, while a real name keeps
    // its own spacing.
    if (u.name.trimmed().isEmpty())
        u.name = FollowPerson::fallbackName();
    u.username = row.text(u"username");
    u.avatarUrl = row.text(u"avatar_url");
    u.bio = row.text(u"bio");
    u.isFollowing = row.flag(u"is_following");
    u.followersCount = row.maybeInteger(u"followers_count");
    u.followingCount = row.maybeInteger(u"following_count");
    u.postsCount = row.maybeInteger(u"posts_count");
    u.mutualFollowers = row.maybeInteger(u"mutual_followers");
    // A member without a usable row still adds an empty string, so the list's length matches the
    // number of members.
    for (const auto& mutual : membersOf(row.array(u"mutuals")))
        u.mutualAvatars.append(mutual ? mutual->text(u"avatar_url") : QString());
    u.isVerified = row.flag(u"is_verified");
    u.isGoldVerified = row.flag(u"is_gold_verified");
    u.createdAt = row.text(u"created_at");
    const QDateTime created = row.time(u"created_at");
    // Both times must be valid and the comparison is strict, so a user created exactly at newSince
    // is not new.
    u.isNewUser = newSince.isValid() && created.isValid() && created > newSince;
    return u;
}

QJsonObject DirectoryUser::cacheEntry() const {
    QJsonObject entry{{u"id"_s, id}, {u"name"_s, name}, {u"avatar_url"_s, avatarUrl}};
    // The username key is left out when empty, so a reader of the entry must expect it to be
    // absent.
    if (!username.isEmpty())
        entry.insert(u"username"_s, username);
    entry.insert(u"is_verified"_s, isVerified);
    entry.insert(u"is_gold_verified"_s, isGoldVerified);
    return entry;
}

} // namespace halvio
