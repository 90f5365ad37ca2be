/*
 * Holds the table of user levels and picks a level from follower, post and view counts. Both
 * lookups share one table, built on first use: getLevelInfo indexes it by the enum's value, and
 * calculateUserLevel searches it from the top down.
 */
#include "app/profiles/card/user_level_system.h"

#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const std::array<UserLevelInfo, 8>& levelTable() {
    static const auto icon = [](const QString& name) {
        return u"assets/Levels icon svg/"_s + name + u".svg"_s;
    };
    // Rows must stay in the enum's order, and the minima must rise from row to row for the search
    // to find the highest level.
    static const std::array<UserLevelInfo, 8> table{{
        {UserLevel::Newbie, u"جديد"_s, u"مرحباً بك في المجتمع"_s, icon(u"جديد"_s),
         QColor(0xFF9E9E9E), 0, 0, 0},
        {UserLevel::Beginner, u"مبتدئ"_s, u"بداية رائعة"_s, icon(u"مبتدئ"_s), QColor(0xFF4CAF50),
         10, 5, 100},
        {UserLevel::Intermediate, u"متوسط"_s, u"تقدم ملحوظ"_s, icon(u"متوسط"_s), QColor(0xFF2196F3),
         100, 25, 1000},
        {UserLevel::Advanced, u"متقدم"_s, u"مستوى متميز"_s, icon(u"متقدم"_s), QColor(0xFF9C27B0),
         500, 50, 5000},
        {UserLevel::Expert, u"خبير"_s, u"خبرة عالية"_s, icon(u"خبير"_s), QColor(0xFFFF9800), 2000,
         100, 20000},
        {UserLevel::Influencer, u"مؤثر"_s, u"تأثير واسع"_s, icon(u"مؤثر"_s), QColor(0xFFE91E63),
         10000, 200, 100000},
        {UserLevel::Celebrity, u"نجم صاعد"_s, u"شهرة واسعة"_s, icon(u"نجم صاعد"_s),
         QColor(0xFFDAA520), 100000, 500, 1000000},
        {UserLevel::Legend, u"أسطورة"_s, u"مستوى استثنائي"_s, icon(u"أسطورة"_s), QColor(0xFFFF6B35),
         1000000, 1000, 10000000},
    }};
    return table;
}

} // namespace

const UserLevelInfo& UserLevelSystem::getLevelInfo(UserLevel level) {
    // The index is not checked, so the level must be one of the enum's named values.
    return levelTable()[std::size_t(level)];
}

UserLevel UserLevelSystem::calculateUserLevel(qint64 followers, qint64 posts, qint64 views) {
    const auto& table = levelTable();
    // All three minima must hold: 600 followers, 30 posts and 6000 views miss Advanced, which
    // needs 50 posts, and give Intermediate.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (followers >= it->minFollowers && posts >= it->minPosts && views >= it->minViews)
            return it->level;
    return UserLevel::Newbie;
}

} // namespace halvio
