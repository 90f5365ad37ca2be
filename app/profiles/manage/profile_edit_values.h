#pragma once

#include "app/accounts/profile_update.h"
#include "app/profiles/manage/profile_manage_rules.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The working values of the profile edit sheet, taken from the profile row when it opens.
struct ProfileEditValues {
    QString bio, profileCategory, website, country, city, education, work;
    QString facebookUrl, twitterUrl, linkedinUrl, instagramUrl, tiktokUrl, pinterestUrl;
    std::optional<QString> gender;        // "male", "female", or none
    std::optional<QString> maritalStatus; // "single", "married", "divorced", or none
    std::optional<QDate> birthDate;
    bool showBirthDate = true;
    QStringList interests;
    QList<ProfileLanguage> languages;

    static ProfileEditValues fromRow(const QJsonObject& row, bool showBirthDate);
    // What saving writes: every text trimmed (an empty one clears its column), the choices
    // only when made, both lists as they stand; the picture is left alone.
    ProfileUpdate toUpdate() const;
};

} // namespace halvio
