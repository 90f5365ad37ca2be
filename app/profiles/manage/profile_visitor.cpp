/*
 * Turns one JSON row into a visitor, refusing a row without an id and giving a nameless one a
 * placeholder name.
 */
#include "app/profiles/manage/profile_visitor.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<ProfileVisitor> ProfileVisitor::fromMap(const QJsonObject& map) {
    const auto row = JsonRow::from(map);
    if (!row)
        return std::nullopt;
    ProfileVisitor v;
    v.id = row->text(u"visitor_id");
    if (v.id.isEmpty())
        return std::nullopt;
    v.name = row->text(u"visitor_name");
    if (v.name.isEmpty())
        v.name = u"مستخدم"_s;
    v.avatarUrl = row->text(u"visitor_avatar");
    v.isVerified = row->flag(u"visitor_verified");
    // An invalid time leaves the optional empty, so a time that is set can be used without testing
    // isValid() again.
    if (const QDateTime first = row->time(u"first_visit_at"); first.isValid())
        v.firstVisitAt = first;
    if (const QDateTime last = row->time(u"last_visit_at"); last.isValid())
        v.lastVisitAt = last;
    v.visitCount = int(row->integer(u"visit_count", 1));
    return v;
}

} // namespace halvio
