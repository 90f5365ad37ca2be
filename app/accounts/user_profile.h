#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// A row of `profiles` as the accounts area reads it. The e-mail address and a hidden birth date
// are never in the public table: only the own row carries them (from profile_private).
class UserProfile {
public:
    QString id;
    QString name;
    QString fullName;
    QString username;
    QString avatarUrl;
    QString coverUrl;
    QString bio;
    QString email; // empty: not readable
    QString website;
    QString gender;
    QString country;
    QString city;
    QString status;
    QDateTime createdAt;
    qint64 followersCount = 0;
    qint64 followingCount = 0;
    bool isVerified = false;
    bool isGoldVerified = false;
    QString verificationStatus;
    QString goldVerificationStatus;
    std::optional<QDate> birthDate;
    QString maritalStatus;
    QString education;
    QString work;
    QString facebookUrl;
    QString twitterUrl;
    QString linkedinUrl;
    QString instagramUrl;
    QString tiktokUrl;
    QString pinterestUrl;
    QString profileCategory;
    QStringList interests;
    QStringList languages;
    bool profileLocked = false;
    // The newest of the activity columns the row has; invalid when none.
    QDateTime lastActiveAt;

    // None for a row without an id.
    static std::optional<UserProfile> fromMap(const QJsonObject& row);
    // The columns above under their backend names (texts left out when empty).
    QJsonObject toMap() const;

    bool operator==(const UserProfile&) const = default;
};

} // namespace halvio
