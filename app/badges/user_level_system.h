#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace halvio {

// The eight levels, lowest first; the number shown to users is the place plus one.
enum class UserLevel {
    Newbie,
    Beginner,
    Intermediate,
    Advanced,
    Expert,
    Influencer,
    Celebrity,
    Legend
};

struct UserLevelInfo {
    UserLevel level = UserLevel::Newbie;
    QString name;
    QString description;
    QString iconPath;
    QColor color;
    qint64 minFollowers = 0;
    qint64 minPosts = 0;
    qint64 minViews = 0;
};

// The level table, worked out on the device from three counts; nothing is stored.
class UserLevelSystem {
public:
    static constexpr int kLevelCount = 8;
    static const UserLevelInfo& getLevelInfo(UserLevel level);
    // The highest level whose three minima are all met.
    static UserLevel calculateUserLevel(qint64 followers, qint64 posts, qint64 views);
    static std::optional<UserLevel> getNextLevel(UserLevel level);
    // The share of the way to the next level, by followers only, in 0 … 1 (1 at the top).
    static double calculateProgress(UserLevel level, qint64 followers);
    static int levelNumber(UserLevel level) { return int(level) + 1; }
    // The icon's resource path (":/" before the asset path).
    static QString iconResource(UserLevel level);
};

} // namespace halvio
