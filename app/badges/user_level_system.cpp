/*
 * Maps follower, post and view counts to a level and describes each level from one fixed table.
 * The other methods go through that table, either by using the enum value as an index or by
 * scanning it from the top, so its rows must stay in enum order with rising minima.
 */
#include "app/badges/user_level_system.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

UserLevelInfo levelRow(UserLevel level, const QString& name, const QString& description, QRgb color,
                       qint64 followers, qint64 posts, qint64 views) {
    UserLevelInfo info;
    info.level = level;
    info.name = name;
    info.description = description;
    // The displayed name is also the icon's file name, so renaming a level requires renaming its
    // picture.
    info.iconPath = u"assets/Levels icon svg/"_s + name + u".svg"_s;
    info.color = QColor::fromRgba(color);
    info.minFollowers = followers;
    info.minPosts = posts;
    info.minViews = views;
    return info;
}

const QList<UserLevelInfo>& levelTable() {
    // Built on first use and kept until the program ends, so references handed out by
    // getLevelInfo() stay valid.
    static const QList<UserLevelInfo> table{
        levelRow(UserLevel::Newbie, u"جديد"_s, u"مرحباً بك في المجتمع"_s, 0xFF9E9E9E, 0, 0, 0),
        levelRow(UserLevel::Beginner, u"مبتدئ"_s, u"بداية رائعة"_s, 0xFF4CAF50, 10, 5, 100),
        levelRow(UserLevel::Intermediate, u"متوسط"_s, u"تقدم ملحوظ"_s, 0xFF2196F3, 100, 25, 1000),
        levelRow(UserLevel::Advanced, u"متقدم"_s, u"مستوى متميز"_s, 0xFF9C27B0, 500, 50, 5000),
        levelRow(UserLevel::Expert, u"خبير"_s, u"خبرة عالية"_s, 0xFFFF9800, 2000, 100, 20000),
        levelRow(UserLevel::Influencer, u"مؤثر"_s, u"تأثير واسع"_s, 0xFFE91E63, 10000, 200, 100000),
        levelRow(UserLevel::Celebrity, u"نجم صاعد"_s, u"شهرة واسعة"_s, 0xFFDAA520, 100000, 500,
                 1000000),
        levelRow(UserLevel::Legend, u"أسطورة"_s, u"مستوى استثنائي"_s, 0xFFFF6B35, 1000000, 1000,
                 10000000),
    };
    return table;
}

} // namespace

const UserLevelInfo& UserLevelSystem::getLevelInfo(UserLevel level) {
    // There is no range check: the value must be one of the eight levels.
    return levelTable()[qsizetype(level)];
}

UserLevel UserLevelSystem::calculateUserLevel(qint64 followers, qint64 posts, qint64 views) {
    const auto& table = levelTable();
    // Scans from the highest level down and stops at the first full match. With 600 followers, 30
    // posts and 6000 views, Advanced fails on its 50 posts and Intermediate is returned.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (followers >= it->minFollowers && posts >= it->minPosts && views >= it->minViews)
            return it->level;
    return UserLevel::Newbie;
}

std::optional<UserLevel> UserLevelSystem::getNextLevel(UserLevel level) {
    // Legend must remain the last enum value, or the step below would leave the table.
    if (level == UserLevel::Legend)
        return std::nullopt;
    return UserLevel(int(level) + 1);
}

double UserLevelSystem::calculateProgress(UserLevel level, qint64 followers) {
    const std::optional<UserLevel> next = getNextLevel(level);
    if (!next)
        return 1.0;
    const double from = double(getLevelInfo(level).minFollowers);
    const double to = double(getLevelInfo(*next).minFollowers);
    // Beginner with 55 followers gives (55 - 10) / (100 - 10) = 0.5. The clamp matters when posts
    // or views hold a user back: Intermediate with 600 followers gives 1.25, cut to 1. Follower
    // minima rise with every level, so the divisor is never 0.
    return std::clamp((double(followers) - from) / (to - from), 0.0, 1.0);
}

QString UserLevelSystem::iconResource(UserLevel level) {
    return u":/"_s + getLevelInfo(level).iconPath;
}

} // namespace halvio
