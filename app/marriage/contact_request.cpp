/*
 * Maps a contact request to and from its JSON row. Status names go both ways through one table,
 * and MarriageRowReader does the typed reads and the time texts.
 */
#include "app/marriage/contact_request.h"

#include "app/core/name_table.h"
#include "app/marriage/marriage_row_reader.h"

#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The first is what an unknown status reads as.
constexpr std::array<NameEntry<ContactRequestStatus>, 3> kStatuses{
    {{ContactRequestStatus::pending, u"pending"},
     {ContactRequestStatus::accepted, u"accepted"},
     {ContactRequestStatus::rejected, u"rejected"}}};

} // namespace

QString contactRequestStatusName(ContactRequestStatus s) {
    return toName(kStatuses, s);
}

ContactRequestStatus contactRequestStatusFromName(const QString& name) {
    return fromNames(kStatuses, name);
}

ContactRequest ContactRequest::fromJson(const QJsonObject& json) {
    const MarriageRowReader row(json);
    ContactRequest r;
    r.id = row.text(u"id"_s);
    r.sender_id = row.text(u"sender_id"_s);
    r.receiver_id = row.text(u"receiver_id"_s);
    r.message = row.maybeText(u"message"_s);
    r.sent_at = row.time(u"sent_at"_s);
    // An unlisted status turns into pending here, so writing the request back with toJson() stores
    // "pending" in its place.
    r.status = contactRequestStatusFromName(row.text(u"status"_s));
    r.responded_at = row.maybeTime(u"responded_at"_s);
    return r;
}

// An absent message or responded_at is written as an explicit null, so the object has the same
// seven keys whatever the request holds. A message that is present but empty stays "" and does not
// become null.
QJsonObject ContactRequest::toJson() const {
    return {
        {u"id"_s, id},
        {u"sender_id"_s, sender_id},
        {u"receiver_id"_s, receiver_id},
        {u"message"_s, message ? QJsonValue(*message) : QJsonValue(QJsonValue::Null)},
        {u"sent_at"_s, MarriageRowReader::timeText(sent_at)},
        {u"status"_s, contactRequestStatusName(status)},
        {u"responded_at"_s, responded_at ? QJsonValue(MarriageRowReader::timeText(*responded_at))
                                         : QJsonValue(QJsonValue::Null)},
    };
}

} // namespace halvio
