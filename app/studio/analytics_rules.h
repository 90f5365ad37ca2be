#pragma once

#include "app/studio/analytics_period.h"
#include "app/studio/analytics_snapshot.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace halvio {

// The studio dashboard's pure rules: periods and their texts, counts read from rows, changes,
// the fallback series, slices, the weekday rebuild and the content order. No requests here.
class AnalyticsRules {
public:
    // A count from a row value: integers as they are, other numbers truncated, text parsed as
    // a whole number; anything else, and numbers no count can be (1e30, NaN), 0.
    static qint64 toInt(const QJsonValue& value);
    // The same, nullopt where toInt would answer 0 for want of a number.
    static std::optional<qint64> wholeNumber(const QJsonValue& value);
    static qint64 sumColumn(const QList<QJsonObject>& rows, const QString& column);
    // Percent change against the previous value: 0 for 0 → 0, 100 from 0.
    static double change(double current, double previous);
    static double engagementRate(qint64 likes, qint64 comments, qint64 shares, qint64 views);
    static QString formatCompactNumber(qint64 n);

    // Period of a preset at `now`; a custom range runs from its first day's 00:00 to its last
    // day's last instant. `custom` without a stored range is the 7 days.
    static AnalyticsPeriod effectiveRange(AnalyticsRangePreset preset,
                                          const std::optional<AnalyticsDayRange>& custom,
                                          const QDateTime& now);
    static QString rangeLabel(const AnalyticsPeriod& period);
    // "yyyy-MM-dd" of a local time.
    static QString dayText(const QDateTime& local);
    // The instant in UTC with its offset; a day-end keeps its microseconds (.999999).
    static QString instantText(const QDateTime& at, bool dayEnd = false);
    // First and last day of the period just before, as day texts.
    static std::pair<QString, QString> previousDays(const AnalyticsPeriod& period);

    // Slices: percentages of the rows' `cnt`, label "غير معروف" when missing, palette cycled.
    static QList<AnalyticsSlice> toSlices(const QList<QJsonObject>& rows,
                                          const QList<QColor>& palette);
    static QList<QColor> genderPalette();
    static QList<QColor> agePalette();
    static QList<QColor> countryPalette();
    static QList<QColor> trafficPalette();
    static QList<QJsonObject> fallbackTrafficRows(qint64 views, qint64 likes, qint64 comments,
                                                  qint64 shares);

    // `n` slots filled from rows of (key, cnt); keys outside 0..n-1 are ignored, a repeated key
    // keeps the later row.
    template <std::size_t N>
    static std::array<qint64, N> slots(const QList<QJsonObject>& rows, const QString& key) {
        std::array<qint64, N> out{};
        for (const QJsonObject& row : rows) {
            // An unreadable key is no slot at all (rather than slot 0).
            const std::optional<qint64> at = wholeNumber(row.value(key));
            if (!at || *at < 0 || *at >= qint64(N))
                continue;
            out[std::size_t(*at)] = toInt(row.value(QStringLiteral("cnt")));
        }
        return out;
    }
    // Views of the daily rows by weekday of their day (0 = Sunday).
    static std::array<qint64, 7> buildActiveDays(const QList<QJsonObject>& dailyRows);

    static SeriesBundle seriesFromDailyRows(const QList<QJsonObject>& rows);
    static SeriesBundle seriesFromContentRows(const QList<QJsonObject>& rows);
    // Views, likes, comments, shares rows of (day, cnt); nullopt when all four are empty.
    static std::optional<SeriesBundle>
    seriesFromDailyCounts(const std::array<QList<QJsonObject>, 4>& sources);
    static SeriesBundle seriesFromPostViews(const QList<QJsonObject>& rows);

    // content_performance rows of the period grouped per post, most viewed first, at most 20.
    static QList<QJsonObject> groupContentPerformance(const QList<QJsonObject>& rows);
    static QList<ContentPerformanceItem> mapContentRows(const QList<QJsonObject>& rows);
    static ContentPerformanceItem itemFromPostRow(const QJsonObject& row);
    // A copy sorted, largest first, by "views", "likes", "followers" or "engagement".
    static QList<ContentPerformanceItem> sortContent(QList<ContentPerformanceItem> items,
                                                     const QString& key);
    // The first index holding the largest value; nullopt for an empty list.
    static std::optional<int> highlightedIndex(const QList<double>& values);
};

} // namespace halvio
