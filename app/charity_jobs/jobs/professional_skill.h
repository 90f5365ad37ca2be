#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace halvio::jobs {

// One skill row nested in a professional profile.
struct ProfessionalSkill {
    QString id;
    QString profileId;
    QString skillName;
    QString skillLevel = QStringLiteral("متوسط");
    qint64 yearsExperience = 0;
    bool isCertified = false;
    QDateTime createdAt;

    // Throws RowError on a value of the wrong kind.
    static ProfessionalSkill fromMap(const QJsonObject& map);
};

} // namespace halvio::jobs
