#pragma once

#include "app/studio/analytics_slice.h"

#include <QList>
#include <QWidget>

#include <array>

class QLabel;

namespace halvio {

class AnalyticsBarChart;
class EmptyAnalyticsState;
class LegendRow;
class LineAreaChart;
class SemiDonutChart;
class StudioChip;

// Growth curve, audience breakdown (gender, age or locations) and the most active hours or
// weekdays, from the figures it is handed. Its charts are built once; new figures and choices
// change them in place.
class FollowersAnalyticsSection : public QWidget {
    Q_OBJECT
public:
    FollowersAnalyticsSection(QList<double> growth, QList<AnalyticsSlice> gender,
                              QList<AnalyticsSlice> age, QList<AnalyticsSlice> country,
                              std::array<qint64, 24> hours, std::array<qint64, 7> weekdays,
                              QString rangeLabel, QWidget* parent = nullptr);

    // Another period's figures; the keys stay.
    void setFigures(const QList<double>& growth, const QList<AnalyticsSlice>& gender,
                    const QList<AnalyticsSlice>& age, const QList<AnalyticsSlice>& country,
                    const std::array<qint64, 24>& hours, const std::array<qint64, 7>& weekdays,
                    const QString& rangeLabel);
    QString audienceKey() const { return m_audienceKey; }
    QString activityKey() const { return m_activityKey; }
    void setAudienceKey(const QString& key);
    void setActivityKey(const QString& key);

    // The bars of the days chart, Saturday first (weekday slots count Sunday as 0).
    static QList<double> displayedWeekdays(const std::array<qint64, 7>& weekdays);
    static QStringList weekdayLabels();
    static QStringList hourLabels();

private:
    void redrawAudience();
    void redrawActivity();

    QList<AnalyticsSlice> m_gender, m_age, m_country;
    std::array<qint64, 24> m_hours{};
    std::array<qint64, 7> m_weekdays{};
    QString m_audienceKey = QStringLiteral("gender");
    QString m_activityKey = QStringLiteral("hours");
    QList<StudioChip*> m_audienceChips;
    QList<StudioChip*> m_activityChips;
    QLabel* m_range = nullptr;
    LineAreaChart* m_growth = nullptr;
    EmptyAnalyticsState* m_growthEmpty = nullptr;
    SemiDonutChart* m_donut = nullptr;
    LegendRow* m_legend = nullptr;
    EmptyAnalyticsState* m_audienceEmpty = nullptr;
    AnalyticsBarChart* m_hoursChart = nullptr;
    AnalyticsBarChart* m_daysChart = nullptr;
    EmptyAnalyticsState* m_hoursEmpty = nullptr;
    EmptyAnalyticsState* m_daysEmpty = nullptr;
};

} // namespace halvio
