#pragma once

#include "app/studio/analytics_slice.h"

#include <QList>
#include <QWidget>

#include <array>

class QVBoxLayout;

namespace halvio {

class StudioChip;

// Growth curve, audience breakdown (gender, age or locations) and the most active hours or
// weekdays, from the figures it is handed.
class FollowersAnalyticsSection : public QWidget {
    Q_OBJECT
public:
    FollowersAnalyticsSection(QList<double> growth, QList<AnalyticsSlice> gender,
                              QList<AnalyticsSlice> age, QList<AnalyticsSlice> country,
                              std::array<qint64, 24> hours, std::array<qint64, 7> weekdays,
                              QString rangeLabel, QWidget* parent = nullptr);

    QString audienceKey() const { return m_audienceKey; }
    QString activityKey() const { return m_activityKey; }
    void setAudienceKey(const QString& key);
    void setActivityKey(const QString& key);

    // The bars of the days chart, Saturday first (weekday slots count Sunday as 0).
    static QList<double> displayedWeekdays(const std::array<qint64, 7>& weekdays);
    static QStringList weekdayLabels();
    static QStringList hourLabels();

private:
    void rebuildAudience();
    void rebuildActivity();

    QList<AnalyticsSlice> m_gender, m_age, m_country;
    std::array<qint64, 24> m_hours{};
    std::array<qint64, 7> m_weekdays{};
    QString m_audienceKey = QStringLiteral("gender");
    QString m_activityKey = QStringLiteral("hours");
    QList<StudioChip*> m_audienceChips;
    QList<StudioChip*> m_activityChips;
    QVBoxLayout* m_audienceBox = nullptr;
    QVBoxLayout* m_activityBox = nullptr;
};

} // namespace halvio
