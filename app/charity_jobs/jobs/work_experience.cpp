/*
 * Builds one job entry from a backend row through StrictRow, so a missing or null column takes its
 * default, while a value of the wrong kind throws before any entry is returned.
 */
#include "app/charity_jobs/jobs/work_experience.h"

#include "app/charity_jobs/jobs/strict_row.h"

using namespace Qt::StringLiterals;

namespace halvio::jobs {

WorkExperience WorkExperience::fromMap(const QJsonObject& map) {
    const StrictRow row(map);
    WorkExperience w;
    w.id = row.text(u"id"_s);
    w.profileId = row.text(u"profile_id"_s);
    w.companyName = row.text(u"company_name"_s);
    w.jobTitle = row.text(u"job_title"_s);
    w.description = row.maybeText(u"description"_s);
    // A missing start reads as the current time, but a missing end stays empty.
    w.startDate = row.time(u"start_date"_s);
    w.endDate = row.maybeTime(u"end_date"_s);
    w.isCurrent = row.flag(u"is_current"_s, false);
    w.location = row.maybeText(u"location"_s);
    w.achievements = row.textList(u"achievements"_s, {});
    w.createdAt = row.time(u"created_at"_s);
    return w;
}

} // namespace halvio::jobs
