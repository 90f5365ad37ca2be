#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio::jobs {

// A job offer (or other professional contact) addressed to a professional profile: one
// `contact_requests` row of the job kind. The marriage area reads the same table as a record
// of its own.
struct ContactRequest {
    QString id;
    QString profileId;
    QString requesterId;
    QString message;
    QString contactType = QStringLiteral("job_offer");
    QString status = QStringLiteral("pending");
    std::optional<QString> companyName;
    std::optional<QString> jobTitle;
    std::optional<double> salaryOffer;
    std::optional<QString> responseMessage;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> respondedAt;
    QDateTime createdAt;

    bool isPending() const { return status == u"pending"; }

    // Throws RowError on a value of the wrong kind.
    static ContactRequest fromMap(const QJsonObject& map);
};

} // namespace halvio::jobs
