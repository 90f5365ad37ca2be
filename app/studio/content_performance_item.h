/*
 * Holds one post's figures as a plain value whose memberwise equality lets a list of posts be
 * compared whole to detect a change.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvio {

// One post's performance in the period.
struct ContentPerformanceItem {
    QString id;
    QString title;
    qint64 views = 0;
    qint64 likes = 0;
    qint64 comments = 0;
    qint64 shares = 0;
    qint64 followersGained = 0;
    std::optional<QDateTime> createdAt;
    std::optional<QString> thumbnailUrl;
    bool operator==(const ContentPerformanceItem&) const = default;
};

} // namespace halvio
