#pragma once

#include "app/charity_jobs/jobs/professional_profile.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio::jobs {

// What the profile editor holds while the user types, and the column values a save sends.
struct ProfileDraft {
    QString fullName;
    QString jobTitle;
    QString bio;
    QString phone;
    QString email;
    QString city;
    QString portfolioUrl;
    QString linkedinUrl;
    QString githubUrl;
    QString websiteUrl;
    QString salaryMin;
    QString salaryMax;
    std::optional<QString> categoryId;
    QString educationLevel = QStringLiteral("بكالوريوس");
    int experienceYears = 0;
    QStringList jobTypes{QStringLiteral("دوام كامل")};
    QStringList workArrangements{QStringLiteral("في المكتب")};
    bool salaryNegotiable = true;
    bool isAvailable = true;
    bool isPublic = true;
    bool allowPhoneContact = true;
    bool allowEmailContact = true;
    bool allowChatContact = true;

    static ProfileDraft fromProfile(const ProfessionalProfile& profile);

    static const QStringList& educationLevels();
    static const QStringList& jobTypeChoices();
    static const QStringList& workArrangementChoices();

    // The first rule the draft breaks, in the order of the steps; empty when none.
    QString basicsError() const;   // step 0: name and title
    QString categoryError() const; // step 1: a category
    // The fields' own messages (under the field).
    QString nameMessage() const;
    QString titleMessage() const;
    QString categoryMessage() const;

    // The 25 columns in the editor's order. Throws a UserFacingError naming the field when a
    // salary, the e-mail or the years cannot be stored.
    QJsonObject toValues() const;
};

} // namespace halvio::jobs
