#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The editable fields of a profile update; an unset field leaves its column untouched.
struct ProfileUpdate {
    std::optional<QString> name, bio, avatarUrl, coverUrl, username, website, gender, country, city,
        maritalStatus, education, work, facebookUrl, twitterUrl, linkedinUrl, instagramUrl,
        tiktokUrl, pinterestUrl, profileCategory;
    std::optional<QDate> birthDate;
    std::optional<QStringList> interests, languages;

    // The columns and values the update writes.
    QJsonObject columns() const;
    // Their names in the order of the fields above (the activity record keeps it).
    QStringList fieldNames() const;
};

} // namespace halvio
