#include "app/awards/medal_request.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<MedalRequest> MedalRequest::fromMap(const QJsonObject& row) {
    const QJsonValue id = row.value(u"id"_s);
    const QJsonValue medal = row.value(u"medal_id"_s);
    const QJsonValue status = row.value(u"status"_s);
    if (!id.isDouble() || !medal.isDouble() || !status.isString())
        return std::nullopt;
    MedalRequest r;
    r.id = qint64(id.toDouble());
    r.userId = row.value(u"user_id"_s).toString();
    r.medalId = medal.toInt();
    r.status = status.toString();
    r.requestedAt =
        QDateTime::fromString(row.value(u"requested_at"_s).toString(), Qt::ISODateWithMs);
    r.notes = row.value(u"notes"_s).toString();
    r.reason = row.value(u"reason"_s).toString();
    return r;
}

} // namespace halvio
