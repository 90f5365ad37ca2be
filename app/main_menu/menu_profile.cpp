/*
 * Converts the menu's profile card from and to its JSON map. An absent bio is written as an
 * explicit null, so the key is present either way and stays distinct from an empty bio.
 */
#include "app/main_menu/menu_profile.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<MenuProfile> MenuProfile::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    MenuProfile profile;
    profile.name = row.text(u"name");
    profile.username = row.text(u"username");
    profile.bio = row.maybeText(u"bio");
    profile.avatarUrl = row.text(u"avatar_url");
    return profile;
}

QJsonObject MenuProfile::toMap() const {
    return {{u"name"_s, name},
            {u"username"_s, username},
            {u"bio"_s, bio ? QJsonValue(*bio) : QJsonValue(QJsonValue::Null)},
            {u"avatar_url"_s, avatarUrl}};
}

} // namespace halvio
