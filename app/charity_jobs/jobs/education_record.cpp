/*
 * Turns one JSON row into an EducationRecord through StrictRow. Dates, grade and the other maybe
 * values stay empty optionals when the row has none, so an unknown end date is distinct from a
 * real one.
 */
#include "app/charity_jobs/jobs/education_record.h"

#include "app/charity_jobs/jobs/strict_row.h"

using namespace Qt::StringLiterals;

namespace halvio::jobs {

EducationRecord EducationRecord::fromMap(const QJsonObject& map) {
    const StrictRow row(map);
    EducationRecord e;
    e.id = row.text(u"id"_s);
    e.profileId = row.text(u"profile_id"_s);
    e.institutionName = row.text(u"institution_name"_s);
    e.degree = row.text(u"degree"_s);
    e.fieldOfStudy = row.maybeText(u"field_of_study"_s);
    e.startDate = row.maybeTime(u"start_date"_s);
    e.endDate = row.maybeTime(u"end_date"_s);
    // Passes the same default as the member initialiser.
    e.isCurrent = row.flag(u"is_current"_s, false);
    e.grade = row.maybeText(u"grade"_s);
    e.description = row.maybeText(u"description"_s);
    e.createdAt = row.time(u"created_at"_s);
    return e;
}

} // namespace halvio::jobs
