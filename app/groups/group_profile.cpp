/*
 * Turns a backend row into a profile and picks the text to show when its name is missing.
 */
#include "app/groups/group_profile.h"

#include "app/core/json_row.h"

namespace halvio {

std::optional<GroupProfile> GroupProfile::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    GroupProfile p;
    p.id = row.text(u"id");
    // Profiles are looked up by id elsewhere, so a row without one is dropped.
    if (p.id.isEmpty())
        return std::nullopt;
    p.name = row.text(u"name");
    p.username = row.text(u"username");
    p.avatarUrl = row.text(u"avatar_url");
    p.isVerified = row.flag(u"is_verified");
    return p;
}

QString GroupProfile::shownName(const QString& fallback) const {
    if (!name.isEmpty())
        return name;
    if (!username.isEmpty())
        return username;
    return fallback;
}

} // namespace halvio
