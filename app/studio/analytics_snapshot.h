#pragma once

#include "app/studio/analytics_slice.h"
#include "app/studio/content_performance_item.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace halvio {

// The seven series of the daily chart, parallel lists (index i is day i).
struct SeriesBundle {
    QList<double> views;
    QList<double> cumulativeNet;
    QList<double> total;
    QList<double> likes;
    QList<double> comments;
    QList<double> shares;
    QStringList labels;
    bool operator==(const SeriesBundle&) const = default;
};

// Every figure one load of the dashboard produces.
struct AnalyticsSnapshot {
    // Text of the daily-metrics failure, the only one that is reported.
    std::optional<QString> error;
    QList<QJsonObject> dailyRows;
    qint64 followersTotal = 0;
    qint64 netFollowers = 0;
    qint64 views = 0;
    qint64 likes = 0;
    qint64 comments = 0;
    qint64 shares = 0;
    double engagementRate = 0;
    qint64 interactionViews = 0;
    qint64 interactionLikes = 0;
    qint64 interactionComments = 0;
    qint64 interactionShares = 0;
    std::optional<double> changeViews;
    std::optional<double> changeLikes;
    std::optional<double> changeComments;
    std::optional<double> changeFollowers;
    SeriesBundle series;
    std::array<qint64, 24> hourly{};
    std::array<qint64, 7> weekdays{};
    QList<AnalyticsSlice> gender;
    QList<AnalyticsSlice> age;
    QList<AnalyticsSlice> country;
    QList<AnalyticsSlice> traffic;
    QList<ContentPerformanceItem> content;
    bool operator==(const AnalyticsSnapshot&) const = default;
};

} // namespace halvio
