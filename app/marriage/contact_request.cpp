#include "app/marriage/contact_request.h"

#include "app/marriage/marriage_row_reader.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString contactRequestStatusName(ContactRequestStatus s) {
    switch (s) {
    case ContactRequestStatus::pending:
        return u"pending"_s;
    case ContactRequestStatus::accepted:
        return u"accepted"_s;
    case ContactRequestStatus::rejected:
        break;
    }
    return u"rejected"_s;
}

ContactRequestStatus contactRequestStatusFromName(const QString& name) {
    if (name == u"accepted"_s)
        return ContactRequestStatus::accepted;
    if (name == u"rejected"_s)
        return ContactRequestStatus::rejected;
    return ContactRequestStatus::pending;
}

ContactRequest ContactRequest::fromJson(const QJsonObject& json) {
    const MarriageRowReader row(json);
    ContactRequest r;
    r.id = row.text(u"id"_s);
    r.sender_id = row.text(u"sender_id"_s);
    r.receiver_id = row.text(u"receiver_id"_s);
    r.message = row.maybeText(u"message"_s);
    r.sent_at = row.time(u"sent_at"_s);
    r.status = contactRequestStatusFromName(row.text(u"status"_s));
    r.responded_at = row.maybeTime(u"responded_at"_s);
    return r;
}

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
