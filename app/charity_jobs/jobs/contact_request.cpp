/*
 * Turns one JSON row into a ContactRequest, reading it through StrictRow. The maybe readers fill
 * the optional members, so a caller can tell an absent value from a real one.
 */
#include "app/charity_jobs/jobs/contact_request.h"

#include "app/charity_jobs/jobs/strict_row.h"

using namespace Qt::StringLiterals;

namespace halvio::jobs {

ContactRequest ContactRequest::fromMap(const QJsonObject& map) {
    const StrictRow row(map);
    ContactRequest r;
    r.id = row.text(u"id"_s);
    r.profileId = row.text(u"profile_id"_s);
    r.requesterId = row.text(u"requester_id"_s);
    r.message = row.text(u"message"_s);
    // The fallbacks here and for status repeat the member initialisers in the header; change both
    // together, since isPending() compares with this same "pending".
    r.contactType = row.text(u"contact_type"_s, u"job_offer"_s);
    r.status = row.text(u"status"_s, u"pending"_s);
    r.companyName = row.maybeText(u"company_name"_s);
    r.jobTitle = row.maybeText(u"job_title"_s);
    r.salaryOffer = row.maybeReal(u"salary_offer"_s);
    r.responseMessage = row.maybeText(u"response_message"_s);
    r.expiresAt = row.maybeTime(u"expires_at"_s);
    r.respondedAt = row.maybeTime(u"responded_at"_s);
    r.createdAt = row.time(u"created_at"_s);
    return r;
}

} // namespace halvio::jobs
