#pragma once

#include <QColor>
#include <QString>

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
    static const UserLevelInfo& getLevelInfo(UserLevel level);
    // The highest level whose three minima are all met.
    static UserLevel calculateUserLevel(qint64 followers, qint64 posts, qint64 views);
    static int levelNumber(UserLevel level) { return int(level) + 1; }
};

} // namespace halvio
