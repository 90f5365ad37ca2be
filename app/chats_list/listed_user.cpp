/*
 * Turns a JSON profile row into a ListedUser and gives the name to show for it.
 */
#include "app/chats_list/listed_user.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<ListedUser> ListedUser::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    ListedUser u;
    u.id = row.text(u"id");
    if (u.id.isEmpty())
        return std::nullopt;
    u.name = row.text(u"name");
    u.username = row.text(u"username");
    u.avatarUrl = row.text(u"avatar_url");
    // Only a JSON true counts: null, 1 or the text "true" leaves the user unverified.
    u.isVerified = row.value(u"is_verified") == QJsonValue(true);
    return u;
}

QString ListedUser::shownName() const {
    return name.isEmpty() ? u"مستخدم"_s : name;
}

} // namespace halvio
