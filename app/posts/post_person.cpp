/*
 * Turns a profile row into a PostPerson and back, with the same six keys in both directions, so
 * what toMap writes fromMap can read again as long as the id is not empty.
 */
#include "app/posts/post_person.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<PostPerson> PostPerson::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    PostPerson p;
    p.id = row.text(u"id");
    if (p.id.isEmpty())
        return std::nullopt;
    p.name = row.text(u"name", u"مستخدم"_s);
    p.username = row.text(u"username");
    p.avatarUrl = row.text(u"avatar_url");
    // Only a JSON true sets the badge; null, 1 or "true" leaves it false.
    p.isVerified = row.value(u"is_verified") == QJsonValue(true);
    p.isGoldVerified = row.value(u"is_gold_verified") == QJsonValue(true);
    return p;
}

QJsonObject PostPerson::toMap() const {
    return QJsonObject{{u"id"_s, id},
                       {u"name"_s, name},
                       {u"username"_s, username},
                       {u"avatar_url"_s, avatarUrl},
                       {u"is_verified"_s, isVerified},
                       {u"is_gold_verified"_s, isGoldVerified}};
}

} // namespace halvio
