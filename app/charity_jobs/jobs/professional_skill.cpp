/*
 * Converts one JSON skill row through `StrictRow`, passing "متوسط" and false as the fallbacks for
 * level and certification, and lets a conversion error reach the caller instead of returning a
 * half-filled skill.
 */
#include "app/charity_jobs/jobs/professional_skill.h"

#include "app/charity_jobs/jobs/strict_row.h"

using namespace Qt::StringLiterals;

namespace halvio::jobs {

ProfessionalSkill ProfessionalSkill::fromMap(const QJsonObject& map) {
    const StrictRow row(map);
    ProfessionalSkill s;
    s.id = row.text(u"id"_s);
    s.profileId = row.text(u"profile_id"_s);
    s.skillName = row.text(u"skill_name"_s);
    s.skillLevel = row.text(u"skill_level"_s, u"متوسط"_s);
    s.yearsExperience = row.integer(u"years_experience"_s);
    s.isCertified = row.flag(u"is_certified"_s, false);
    s.createdAt = row.time(u"created_at"_s);
    return s;
}

} // namespace halvio::jobs
