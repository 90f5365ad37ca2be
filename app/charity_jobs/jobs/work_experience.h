#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio::jobs {

// One past or current job nested in a professional profile.
struct WorkExperience {
    QString id;
    QString profileId;
    QString companyName;
    QString jobTitle;
    std::optional<QString> description;
    QDateTime startDate;
    std::optional<QDateTime> endDate;
    bool isCurrent = false;
    std::optional<QString> location;
    QStringList achievements;
    QDateTime createdAt;

    // Throws RowError on a value of the wrong kind.
    static WorkExperience fromMap(const QJsonObject& map);
};

} // namespace halvio::jobs
