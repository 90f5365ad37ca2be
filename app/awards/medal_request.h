#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One row of medal_requests as its requester or an administrator reads it.
struct MedalRequest {
    qint64 id = 0;
    QString userId;
    int medalId = 0;
    QString status;
    QDateTime requestedAt;
    QString notes;
    QString reason;

    // None when the row has no id, medal or status.
    static std::optional<MedalRequest> fromMap(const QJsonObject& row);
    bool pending() const { return status == QStringLiteral("pending"); }
};

} // namespace halvio
