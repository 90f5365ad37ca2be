#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One hashtag as the hashtag lists show it: its name (without "#") and how many distinct posts
// carry it and users follow it.
struct HashtagSummary {
    QString name;
    qint64 postsCount = 0;
    qint64 followersCount = 0;

    // A row of the hashtag procedures: `hashtag_name` (text), `posts_count` and
    // `followers_count` (whole numbers). None when one is missing or of another kind.
    static std::optional<HashtagSummary> fromMap(const QJsonObject& row);
};

} // namespace halvio
