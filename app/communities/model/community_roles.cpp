/*
 * Maps role and status text onto a fixed set of words through stateless static functions. The
 * label lookup is exact, so raw text goes through normalize first, except "owner", whose own label
 * would be lost because normalize turns it into "admin".
 */
#include "app/communities/model/community_roles.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace halvio {

QString CommunityRoles::normalize(const std::optional<QString>& role) {
    const QString r = role.value_or(QString()).trimmed().toLower();
    if (r == u"manager" || r == u"editor" || r == u"author" || r == u"moderator" || r == u"analyst")
        return r;
    if (r == u"admin" || r == u"owner")
        return u"admin"_s;
    return u"member"_s;
}

QString CommunityRoles::label(const QString& role) {
    static const QHash<QString, QString> labels{
        {u"owner"_s, u"المالك"_s}, {u"admin"_s, u"مدير أساسي"_s}, {u"manager"_s, u"مدير"_s},
        {u"editor"_s, u"محرر"_s},  {u"author"_s, u"مؤلف"_s},      {u"moderator"_s, u"مشرف"_s},
        {u"analyst"_s, u"محلل"_s}, {u"member"_s, u"عضو"_s},
    };
    return labels.value(role, u"عضو"_s);
}

bool CommunityRoles::isComplete(const std::optional<QString>& status) {
    // An empty status is not an absent one and yields false.
    const QString s = status.value_or(u"approved"_s);
    return s == u"approved" || s == u"active";
}

} // namespace halvio
