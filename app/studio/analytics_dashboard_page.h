#pragma once

#include "app/studio/analytics_period.h"
#include "app/studio/analytics_snapshot.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class AnalyticsApi;
class ContentAnalyticsSection;
class DualLineAreaChart;
class EmptyAnalyticsState;
class FollowersAnalyticsSection;
class MetricCard;
class StudioChip;

// The studio's statistics of the signed-in creator: a period, five tabs of figures with their
// changes against the period before, a refresh and the follower history re-sync. Overlapping
// loads are settled by their generation: the newest one wins whole. A load shows its figures
// once all but the top content have come, the content list empty until it comes too. The tab pages
// are built once (again on a theme change, their colours being taken when built); a redraw hands
// them the held values, and what did not change is not drawn again.
class AnalyticsDashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsDashboardPage(AnalyticsApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    AnalyticsRangePreset selectedPreset() const { return m_preset; }
    std::optional<AnalyticsDayRange> customRange() const { return m_customRange; }
    const AnalyticsSnapshot& snapshot() const { return m_values; }
    std::optional<QString> errorText() const { return m_error; }
    QTabBar* tabBar() const { return m_tabs; }

    AnalyticsPeriod _effectiveRange() const;
    QCoro::Task<> _loadAnalytics();
    QCoro::Task<> _resyncLegacyFollowers();
    // A preset chip's tap: nothing when it is already chosen.
    void choosePreset(AnalyticsRangePreset preset);
    QCoro::Task<> chooseCustomRange();
    void showTab(int index);

Q_SIGNALS:
    // The load's figures but the top content are on screen; its content comes with loaded().
    void partlyLoaded();
    void loaded();

private:
    QWidget* buildHeader();
    void buildTabs();
    void redraw();
    void redrawHeader();
    void redrawOverview(const AnalyticsPeriod& period);
    void redrawTraffic();
    QWidget* _buildOverviewTab(const AnalyticsPeriod& period);
    QWidget* _buildContentTab();
    QWidget* _buildFollowersTab(const AnalyticsPeriod& period);
    QWidget* _buildViewersTab(const AnalyticsPeriod& period);
    QWidget* _buildLiveTab();
    QCoro::Task<> askResync();

    AnalyticsApi& m_api;
    Generation m_generation;
    AnalyticsRangePreset m_preset = AnalyticsRangePreset::days7;
    std::optional<AnalyticsDayRange> m_customRange;
    bool m_loading = true;
    std::optional<QString> m_error;
    AnalyticsSnapshot m_values;

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<QScrollArea*> m_tabAreas;
    QList<StudioChip*> m_chips;
    QLabel* m_periodLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    // The overview's parts that take the values.
    QLabel* m_overviewRange = nullptr;
    QList<MetricCard*> m_metrics;
    EmptyAnalyticsState* m_performanceEmpty = nullptr;
    DualLineAreaChart* m_performance = nullptr;
    QVBoxLayout* m_trafficBox = nullptr;
    QList<AnalyticsSlice> m_trafficShown;
    bool m_trafficDrawn = false;
    // The sections' own choices, kept across a theme change's rebuild.
    QString m_contentKey = QStringLiteral("views");
    QString m_followersAudience = QStringLiteral("gender"),
            m_followersActivity = QStringLiteral("hours");
    QString m_viewersAudience = QStringLiteral("gender"),
            m_viewersActivity = QStringLiteral("hours");
    ContentAnalyticsSection* m_content = nullptr;
    FollowersAnalyticsSection* m_followers = nullptr;
    FollowersAnalyticsSection* m_viewers = nullptr;
};

} // namespace halvio
