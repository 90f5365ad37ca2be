#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// What the verification screen knows of the signed-in user; replaced whole, never changed.
struct UserStats {
    qint64 followersCount = 0;
    qint64 totalViews = 0;
    bool isVerified = false;
    std::optional<QDateTime> verificationRequestedAt;
    std::optional<QString> verificationStatus;
    bool isGoldVerified = false;
    std::optional<QDateTime> goldVerificationRequestedAt;
    std::optional<QString> goldVerificationStatus;
    int postsLast30Days = 0;
    int age = 0;
    bool violationFree30Days = true;

    static constexpr qint64 kBlueFollowers = 10000;

    // From a profile row and the views of the posts; throws std::invalid_argument when a
    // counter is not an integer, a flag not a boolean or a time not ISO-8601.
    static UserStats fromProfile(const QJsonObject& row, qint64 totalViews);
    QJsonObject toJson() const;
    double followersProgress() const;
    QString followersStatusMessage() const;
    bool blueMet() const { return followersCount >= kBlueFollowers; }
    bool bluePending() const { return verificationStatus == QStringLiteral("pending"); }
    bool goldPending() const { return goldVerificationStatus == QStringLiteral("pending"); }
};

} // namespace halvio
