#pragma once

#include "app/charity_jobs/jobs/education_record.h"
#include "app/charity_jobs/jobs/professional_skill.h"
#include "app/charity_jobs/jobs/work_experience.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio::jobs {

// One user's professional profile: a row of `professional_profiles` with the Arabic name of
// its category. Rows from other users come through the search functions, which leave out the
// phone and e-mail their owner withholds.
struct ProfessionalProfile {
    QString id;
    QString userId;
    QString fullName;
    QString jobTitle;
    std::optional<QString> bio;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> locationCity;
    QString locationCountry = QStringLiteral("المغرب");
    qint64 experienceYears = 0;
    std::optional<QString> educationLevel;
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    std::optional<double> expectedSalaryMin;
    std::optional<double> expectedSalaryMax;
    QString salaryCurrency = QStringLiteral("MAD");
    bool salaryNegotiable = true;
    QStringList jobType{QStringLiteral("دوام كامل")};
    QStringList workArrangement{QStringLiteral("في المكتب")};
    std::optional<QString> cvUrl;
    std::optional<QString> portfolioUrl;
    std::optional<QString> linkedinUrl;
    std::optional<QString> githubUrl;
    std::optional<QString> websiteUrl;
    bool isAvailable = true;
    bool isPublic = true;
    qint64 profileViews = 0;
    qint64 contactCount = 0;
    bool allowPhoneContact = true;
    bool allowEmailContact = true;
    bool allowChatContact = true;
    QDateTime createdAt;
    QDateTime updatedAt;
    QList<ProfessionalSkill> skills;
    QList<WorkExperience> experiences;
    QList<EducationRecord> education;

    // Throws RowError on a value of the wrong kind (a nested row included).
    static ProfessionalProfile fromMap(const QJsonObject& map);
    // The 32 stored columns; neither the category name nor the nested lists.
    QJsonObject toMap() const;

    // "قابل للتفاوض", "800 - 900 MAD", "حتى 900 MAD" or "من 800 MAD".
    QString formattedSalary() const;
    // The experience in the Arabic counting forms.
    QString experienceText() const;
    static QString experienceText(qint64 years);
    // The avatar letter: the name's first character in upper case, "؟" for an empty name.
    QString initial() const;
};

} // namespace halvio::jobs
