/*
 * Turns a profile row and the relation's id and time into one person for the lists.
 */
#include "app/social_graph/follow_person.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

const QString& FollowPerson::fallbackName() {
    static const QString name = u"مستخدم"_s;
    return name;
}

QString FollowPerson::displayName(const QJsonObject& profile) {
    const JsonRow row(profile);
    QString name = row.text(u"name").trimmed();
    // Trimming comes first, so a name of blanks only counts as missing and the user name is tried
    // next.
    if (name.isEmpty())
        name = row.text(u"username").trimmed();
    return name.isEmpty() ? fallbackName() : name;
}

FollowPerson FollowPerson::fromProfile(const QString& id, const QString& createdAt,
                                       const QJsonObject& profile) {
    const JsonRow row(profile);
    FollowPerson p;
    // The id comes from the relation, so an empty profile still yields a usable person under the
    // fallback name.
    p.id = id;
    p.name = displayName(profile);
    p.username = row.text(u"username");
    p.avatarUrl = row.text(u"avatar_url");
    p.isVerified = row.flag(u"is_verified");
    p.isGoldVerified = row.flag(u"is_gold_verified");
    p.createdAt = createdAt;
    return p;
}

} // namespace halvio
