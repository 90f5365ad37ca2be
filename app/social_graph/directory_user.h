#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// One other user as the directory and the suggestions show them. Counts are the backend's;
// one that the backend did not give stays unset and is not shown.
struct DirectoryUser {
    QString id;
    QString name;
    QString username;
    QString avatarUrl;
    QString bio;
    bool isFollowing = false;
    std::optional<qint64> followersCount;
    std::optional<qint64> followingCount;
    std::optional<qint64> postsCount;
    std::optional<qint64> mutualFollowers;
    // One picture address per mutual follower the backend named (empty: no picture).
    QStringList mutualAvatars;
    bool isVerified = false;
    bool isGoldVerified = false;
    QString createdAt; // as the backend gave it; empty when none
    bool isNewUser = false;

    // A profile (or suggestion) row; none without an id. `newSince`: rows created after it are
    // new members (an invalid time marks nobody).
    static std::optional<DirectoryUser> fromMap(const QJsonObject& map,
                                                const QDateTime& newSince = {});
    // The fields the profile cache keeps for an avatar or a name elsewhere.
    QJsonObject cacheEntry() const;
};

} // namespace halvio
