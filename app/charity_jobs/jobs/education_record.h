#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio::jobs {

// One education entry nested in a professional profile.
struct EducationRecord {
    QString id;
    QString profileId;
    QString institutionName;
    QString degree;
    std::optional<QString> fieldOfStudy;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    bool isCurrent = false;
    std::optional<QString> grade;
    std::optional<QString> description;
    QDateTime createdAt;

    // Throws RowError on a value of the wrong kind.
    static EducationRecord fromMap(const QJsonObject& map);
};

} // namespace halvio::jobs
