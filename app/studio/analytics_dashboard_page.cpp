/*
 * Shows the analytics dashboard: a period header above five tabs, drawn from one shared snapshot,
 * m_values. Choosing a period or pressing refresh starts a load, and its answers replace the
 * snapshot and reach the widgets through redraw(). A theme change takes the other path,
 * buildTabs(), which creates the tab contents anew from the same snapshot and carries the chosen
 * sort, audience and activity keys across. Loads may overlap, so each takes a ticket and only the
 * newest may change the page. The coroutines hold a QPointer to the page because it can be closed
 * while they wait.
 */
#include "app/studio/analytics_dashboard_page.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/studio/analytics_api.h"
#include "app/studio/analytics_card.h"
#include "app/studio/analytics_rules.h"
#include "app/studio/content_analytics_section.h"
#include "app/studio/dual_line_area_chart.h"
#include "app/studio/empty_analytics_state.h"
#include "app/studio/followers_analytics_section.h"
#include "app/studio/followers_net_daily_page.h"
#include "app/studio/metric_card.h"
#include "app/studio/studio_chip.h"
#include "platform/ui/confirm.h"
#include "platform/ui/date_range_picker.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QScrollArea* tabScroll(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    // The content takes the width of the viewport and grows in height. With the horizontal bar
    // off, content whose minimum width is larger would be cut at the edge.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

// Returns a widget without a parent; the caller hands it to a scroll area, whose setWidget() takes
// ownership. The layout comes back through the out parameter, so column must not be null.
QWidget* tabColumn(QVBoxLayout** column) {
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(16);
    *column = col;
    return inner;
}

QToolButton* barButton(QWidget* parent, const QString& name, const QString& icon,
                       const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    // The icon is rendered in a fixed colour, so it has to be made again whenever the theme
    // changes. The button shows no text, which is why the tooltip doubles as its accessible name.
    AppTheme::onThemeChange(
        b, [b, icon] { b->setIcon(Icons::icon(icon, AppTheme::getIconColor(b), 22)); });
    return b;
}

} // namespace

AnalyticsDashboardPage::AnalyticsDashboardPage(AnalyticsApi& api, QWidget* parent)
    : QWidget(parent)
    , m_api(api) {
    QBoxLayout* actions = nullptr;
    QVBoxLayout* body =
        AwardsUi::scaffold(this, u"التحليلات"_s, u"analyticsDashboardPage"_s, &actions);
    auto* refresh = barButton(this, u"analyticsRefresh"_s, u"refresh"_s, u"تحديث"_s);
    connect(refresh, &QToolButton::clicked, this,
            [this] { spawn(_loadAnalytics(), u"analytics"_s); });
    auto* sync = barButton(this, u"analyticsResync"_s, u"sync"_s, u"إعادة المزامنة"_s);
    connect(sync, &QToolButton::clicked, this,
            [this] { spawn(askResync(), u"analytics resync"_s); });
    actions->addWidget(sync);
    actions->addWidget(refresh);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"analyticsTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    for (const QString& title :
         {u"نظرة عامة"_s, u"المحتوى"_s, u"المتابعون"_s, u"المشاهدون"_s, u"LIVE"_s})
        m_tabs->addTab(title);
    body->addWidget(m_tabs);
    body->addWidget(buildHeader());
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"analyticsProgress"_s);
    // An equal minimum and maximum turns the bar into a busy indicator, as a load reports no
    // measurable progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    body->addWidget(m_progress);
    m_errorLabel = AwardsUi::label(QString(), this, 12);
    m_errorLabel->setObjectName(u"analyticsError"_s);
    m_errorLabel->setContentsMargins(16, 0, 16, 0);
    body->addWidget(m_errorLabel);
    m_pages = new QStackedWidget(this);
    for (int i = 0; i < 5; ++i) {
        QScrollArea* area = tabScroll(m_pages);
        area->setObjectName(u"analyticsTab%1"_s.arg(i));
        m_tabAreas.append(area);
        m_pages->addWidget(area);
    }
    body->addWidget(m_pages, 1);
    // Connected after the tabs were added, because QTabBar already emits currentChanged for the
    // first one, when the pages and sections do not exist yet. From here on the handler relies on
    // m_content, m_followers and m_viewers being set by buildTabs().
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // A tab shown again starts at its sections' first choices.
        m_content->setSortKey(u"views"_s);
        for (FollowersAnalyticsSection* section : {m_followers, m_viewers}) {
            section->setAudienceKey(u"gender"_s);
            section->setActivityKey(u"hours"_s);
        }
        m_pages->setCurrentIndex(index);
    });
    // The charts take their colours when built: a theme change builds the tabs again.
    AppTheme::onThemeChange(this, [this] {
        m_errorLabel->setStyleSheet(u"color:%1;"_s.arg(AppTheme::getErrorColor(this).name()));
        buildTabs();
    });
    // The load comes last: its answer goes to redraw(), which uses the tab widgets without a null
    // check, so they have to be built by then.
    spawn(_loadAnalytics(), u"analytics"_s);
}

QWidget* AnalyticsDashboardPage::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(u"analyticsPeriodHeader"_s);
    auto* col = new QVBoxLayout(header);
    col->setContentsMargins(16, 8, 16, 4);
    col->setSpacing(6);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    const QList<std::pair<QString, AnalyticsRangePreset>> presets{
        {u"7 أيام"_s, AnalyticsRangePreset::days7},
        {u"28 يوماً"_s, AnalyticsRangePreset::days28},
        {u"60 يوماً"_s, AnalyticsRangePreset::days60},
        {u"365 يوماً"_s, AnalyticsRangePreset::days365}};
    // The order in which chips are appended matters: redrawHeader() pairs them by index with its
    // own preset list, the custom chip being the last in both. A new preset has to go into both
    // lists at the same place.
    for (const auto& [label, preset] : presets) {
        auto* chip = new StudioChip(label, preset == m_preset, header);
        chip->setObjectName(u"rangeChip%1"_s.arg(int(preset)));
        const AnalyticsRangePreset p = preset;
        connect(chip, &QPushButton::clicked, this, [this, p] { choosePreset(p); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    auto* custom = new StudioChip(u"مدة مخصصة"_s, false, header);
    custom->setObjectName(u"rangeChipCustom"_s);
    connect(custom, &QPushButton::clicked, this,
            [this] { spawn(chooseCustomRange(), u"analytics range"_s); });
    chips->addWidget(custom);
    m_chips.append(custom);
    chips->addStretch();
    col->addLayout(chips);
    m_periodLabel = AwardsUi::label(QString(), header, 11);
    m_periodLabel->setObjectName(u"analyticsPeriodLabel"_s);
    col->addWidget(m_periodLabel);
    return header;
}

// The clock is read at every call, so the result can differ between two calls. _loadAnalytics()
// therefore takes the period once and gives that same value to the whole load.
AnalyticsPeriod AnalyticsDashboardPage::_effectiveRange() const {
    return AnalyticsRules::effectiveRange(m_preset, m_customRange, QDateTime::currentDateTime());
}

// Pressing the chip already in use does nothing; the refresh button is the way to load the same
// period again. The header is redrawn before the load, so the new selection shows at once while
// the figures are still the previous ones.
void AnalyticsDashboardPage::choosePreset(AnalyticsRangePreset preset) {
    if (preset == m_preset)
        return;
    m_preset = preset;
    redraw();
    spawn(_loadAnalytics(), u"analytics"_s);
}

QCoro::Task<> AnalyticsDashboardPage::chooseCustomRange() {
    QPointer self{this};
    const QDate today = QDate::currentDate();
    // The picker opens on the last custom range. Without one it offers seven days counting today:
    // on the 10th that is the 4th to the 10th, since both ends are included.
    const DateRangePicker::Range initial =
        m_customRange ? DateRangePicker::Range{m_customRange->first, m_customRange->last}
                      : DateRangePicker::Range{today.addDays(-6), today};
    const QDate first(2020, 1, 1);
    const QDate last(today.year() + 1, 1, 1);
    const std::optional<DateRangePicker::Range> picked =
        co_await DateRangePicker::pick(this, first, last, initial);
    // The page may be gone once the picker closes, so self is tested before any member is touched.
    // A cancelled picker leaves the preset and the earlier custom range as they were.
    if (!self || !picked)
        co_return;
    m_customRange = AnalyticsDayRange{picked->first, picked->second};
    m_preset = AnalyticsRangePreset::custom;
    redraw();
    co_await _loadAnalytics();
}

// Takes a new ticket, which makes every earlier load outdated, then clears the old error and shows
// the busy bar while the previous figures stay visible. Results arrive in up to two steps: the
// early callback with everything but the content items, then the full answer.
QCoro::Task<> AnalyticsDashboardPage::_loadAnalytics() {
    QPointer self{this};
    const Generation::Ticket ticket = m_generation.next();
    m_loading = true;
    m_error.reset();
    redrawHeader();
    const AnalyticsPeriod period = _effectiveRange();
    // The callback runs in the middle of the load, so it makes the same two checks as the code
    // after the wait. Its snapshot replaces the old one whole, which empties the content list
    // until the final answer. m_loading stays true, so the busy bar remains visible.
    const AnalyticsApi::BeforeContent early = [this, self,
                                               ticket](const AnalyticsSnapshot& figures) {
        if (!self || !ticket.isCurrent())
            return;
        m_values = figures;
        m_error = figures.error;
        redraw();
        Q_EMIT partlyLoaded();
    };
    const std::optional<AnalyticsSnapshot> answer =
        co_await m_api._loadAnalytics(period, false, early);
    // A closed page or a newer load drops this answer whole.
    if (!self || !ticket.isCurrent())
        co_return;
    // An outdated load has returned before this line, so it cannot hide the busy bar of the newer
    // one. Without an answer, meaning no signed-in user, the earlier figures stay and no error is
    // shown.
    m_loading = false;
    if (answer) {
        m_values = *answer;
        m_error = answer->error;
    }
    redraw();
    Q_EMIT loaded();
}

QCoro::Task<> AnalyticsDashboardPage::askResync() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"إعادة مزامنة المتابعين"_s;
    options.message = u"سيتم تحويل البيانات القديمة من جدول المتابعين إلى سجل الأحداث. قد يستغرق "
                      u"ذلك بضع ثوانٍ."_s;
    options.confirmText = u"بدء المزامنة"_s;
    options.objectName = u"resyncDialog"_s;
    options.confirmObjectName = u"resyncConfirm"_s;
    options.cancelObjectName = u"resyncCancel"_s;
    const bool yes = co_await confirm(this, options);
    // Declining ends here, before anything is sent; the backfill starts only after an explicit
    // yes.
    if (!self || !yes)
        co_return;
    co_await _resyncLegacyFollowers();
}

// Runs the backfill and reports the number of failed steps, then reloads the dashboard whether or
// not steps failed, since the follower figures may have changed. A signed-out user is turned away
// before the busy bar appears.
QCoro::Task<> AnalyticsDashboardPage::_resyncLegacyFollowers() {
    QPointer self{this};
    if (!m_api.currentUserId())
        co_return;
    m_loading = true;
    redrawHeader();
    const int failed = co_await m_api._resyncLegacyFollowers();
    if (!self)
        co_return;
    // The success text only when every step went through.
    SnackBarOptions snack;
    snack.durationMs = 4000;
    showSnackBar(this,
                 failed == 0 ? u"تمت إعادة المزامنة التاريخية للمتابعين."_s
                             : u"تعذر تنفيذ %1 من خطوات المزامنة الثلاث."_s.arg(failed),
                 snack);
    m_loading = false;
    redrawHeader();
    co_await _loadAnalytics();
}

// Goes through the tab bar so that the currentChanged handler does the switch and resets the
// section choices. Asking for the tab already shown emits no signal and so resets nothing.
void AnalyticsDashboardPage::showTab(int index) {
    m_tabs->setCurrentIndex(index);
}

void AnalyticsDashboardPage::redrawHeader() {
    const AnalyticsRangePreset presets[] = {
        AnalyticsRangePreset::days7, AnalyticsRangePreset::days28, AnalyticsRangePreset::days60,
        AnalyticsRangePreset::days365, AnalyticsRangePreset::custom};
    // With m_preset at days60 only index 2 matches, so the third chip is selected and the other
    // four are cleared.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(presets[i] == m_preset);
    QColor dim = AppTheme::getTextPrimaryColor(this);
    dim.setAlphaF(0.6);
    // HexArgb keeps the transparency in the style sheet: an alpha of 0.6 gives a colour starting
    // with #99. The default name() would drop it and the text would come out at full strength.
    m_periodLabel->setStyleSheet(u"color:%1;"_s.arg(dim.name(QColor::HexArgb)));
    m_periodLabel->setText(u"الفترة: "_s + AnalyticsRules::rangeLabel(_effectiveRange()));
    m_progress->setVisible(m_loading);
    m_errorLabel->setVisible(m_error.has_value());
    if (m_error)
        m_errorLabel->setText(u"تعذر تحميل بعض البيانات: "_s + *m_error);
}

// Replaces the contents of all five tabs. Each builder creates its new widgets and resets the
// member pointers before setWidget() deletes the old content, so the members do not point at
// deleted widgets between the steps.
void AnalyticsDashboardPage::buildTabs() {
    // The choices live in the sections about to be deleted, so they are read out first and the
    // builders put them back. On the first run there are no sections and the members' initial keys
    // apply.
    if (m_content) {
        m_contentKey = m_content->sortKey();
        m_followersAudience = m_followers->audienceKey();
        m_followersActivity = m_followers->activityKey();
        m_viewersAudience = m_viewers->audienceKey();
        m_viewersActivity = m_viewers->activityKey();
    }
    // The old cards are deleted with their tab. Left in the list, they would be dangling pointers
    // ahead of the new cards and shift the pairing by index in redrawOverview().
    m_metrics.clear();
    m_trafficDrawn = false;
    const AnalyticsPeriod period = _effectiveRange();
    m_tabAreas[0]->setWidget(_buildOverviewTab(period));
    m_tabAreas[1]->setWidget(_buildContentTab());
    m_tabAreas[2]->setWidget(_buildFollowersTab(period));
    m_tabAreas[3]->setWidget(_buildViewersTab(period));
    m_tabAreas[4]->setWidget(_buildLiveTab());
    redrawHeader();
}

// Pushes the snapshot into the existing widgets without rebuilding them, so the sections keep
// their current choices. Both audience sections receive the same gender, age, country and activity
// figures; they differ in the series, cumulative net followers for one and views for the other.
void AnalyticsDashboardPage::redraw() {
    redrawHeader();
    const AnalyticsPeriod period = _effectiveRange();
    const QString range = AnalyticsRules::rangeLabel(period);
    const AnalyticsSnapshot& v = m_values;
    redrawOverview(period);
    m_content->setItems(v.content);
    m_followers->setFigures(v.series.cumulativeNet, v.gender, v.age, v.country, v.hourly,
                            v.weekdays, range);
    m_viewers->setFigures(v.series.views, v.gender, v.age, v.country, v.hourly, v.weekdays, range);
}

void AnalyticsDashboardPage::redrawOverview(const AnalyticsPeriod& period) {
    const AnalyticsSnapshot& v = m_values;
    m_overviewRange->setText(AnalyticsRules::rangeLabel(period));
    const auto fmt = AnalyticsRules::formatCompactNumber;
    // The order must match the card list in _buildOverviewTab(), as figures and cards are paired
    // by index: entry 6 is the engagement rate, so 4.26 appears as 4.3% on the seventh card. Total
    // and net followers share one change value, and the entries with nullopt carry no change.
    const QList<std::pair<QString, std::optional<double>>> figures{
        {fmt(v.followersTotal), v.changeFollowers},
        {fmt(v.netFollowers), v.changeFollowers},
        {fmt(v.views), v.changeViews},
        {fmt(v.likes), v.changeLikes},
        {fmt(v.comments), v.changeComments},
        {fmt(v.shares), std::nullopt},
        {QString::number(v.engagementRate, 'f', 1) + u"%"_s, std::nullopt},
    };
    for (int i = 0; i < m_metrics.size(); ++i)
        m_metrics[i]->setFigures(figures[i].first, figures[i].second);
    const SeriesBundle& s = v.series;
    // The total series alone decides between the placeholder and the chart, so exactly one of the
    // two is made visible.
    m_performanceEmpty->setVisible(s.total.isEmpty());
    m_performance->setVisible(!s.total.isEmpty());
    m_performance->setSeries(s.total, s.cumulativeNet, s.views, s.labels, s.likes, s.comments,
                             s.shares);
    redrawTraffic();
}

void AnalyticsDashboardPage::redrawTraffic() {
    // Unchanged slices keep their rows. The flag is needed besides the comparison: a freshly built
    // box with an empty list would equal the initial empty m_trafficShown, and the placeholder
    // would never be added.
    if (m_trafficDrawn && m_trafficShown == m_values.traffic)
        return;
    m_trafficDrawn = true;
    m_trafficShown = m_values.traffic;
    // takeAt() hands the item to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here. A slice is a nested row that has to be emptied first,
    // while the placeholder is a direct widget of the box.
    while (QLayoutItem* item = m_trafficBox->takeAt(0)) {
        if (QLayout* row = item->layout())
            while (QLayoutItem* part = row->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        delete item->widget();
        delete item;
    }
    // The parent is found through the enclosing layout, so the box must already be inside the
    // card's column when this runs.
    QWidget* owner = m_trafficBox->parentWidget();
    if (m_trafficShown.isEmpty())
        m_trafficBox->addWidget(
            new EmptyAnalyticsState(u"لا توجد بيانات كافية لعرض مصادر الحركة الآن."_s, owner));
    for (const AnalyticsSlice& slice : m_trafficShown) {
        auto* row = new QHBoxLayout;
        row->addWidget(AwardsUi::label(slice.label, owner, 13), 1);
        auto* value =
            AwardsUi::label(QString::number(slice.value, 'f', 1) + u"%"_s, owner, 13, true);
        value->setObjectName(u"trafficValue"_s);
        row->addWidget(value);
        m_trafficBox->addLayout(row);
    }
}

QWidget* AnalyticsDashboardPage::_buildOverviewTab(const AnalyticsPeriod& period) {
    QVBoxLayout* col = nullptr;
    QWidget* inner = tabColumn(&col);
    inner->setObjectName(u"overviewTab"_s);
    QColor dim = AppTheme::getTextPrimaryColor(this);
    dim.setAlphaF(0.6);

    auto* metrics = new AnalyticsCard(inner, u"keyMetricsCard"_s);
    metrics->column()->addWidget(AwardsUi::label(u"المقاييس الرئيسية"_s, metrics, 16, true));
    m_overviewRange = AwardsUi::label(AnalyticsRules::rangeLabel(period), metrics, 11, false, dim);
    metrics->column()->addWidget(m_overviewRange);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    struct Metric {
        QString title;
        std::optional<QColor> accent;
        QString name;
    };
    const QList<Metric> cards{
        {u"إجمالي المتابعين"_s, std::nullopt, u"metricFollowersTotal"_s},
        {u"صافي زيادة المتابعين"_s, QColor::fromRgba(0xFF4CAF50), u"metricNetFollowers"_s},
        {u"عدد المشاهدات"_s, QColor::fromRgba(0xFF4E79FF), u"metricViews"_s},
        {u"عدد الإعجابات"_s, QColor::fromRgba(0xFFF06292), u"metricLikes"_s},
        {u"عدد التعليقات"_s, QColor::fromRgba(0xFFFFB74D), u"metricComments"_s},
        {u"عدد المشاركات"_s, QColor::fromRgba(0xFF7E57C2), u"metricShares"_s},
        {u"معدل التفاعل"_s, QColor::fromRgba(0xFF00B894), u"metricEngagement"_s},
    };
    for (int i = 0; i < cards.size(); ++i) {
        // Cards start without figures and are filled by redrawOverview() below. They fill two
        // columns row by row: index 5 lands in row 2, column 1, and index 6 stands alone in row 3.
        auto* card = new MetricCard(cards[i].title, QString(), std::nullopt, cards[i].accent,
                                    metrics, cards[i].name);
        grid->addWidget(card, i / 2, i % 2);
        m_metrics.append(card);
    }
    metrics->column()->addLayout(grid);
    col->addWidget(metrics);

    auto* performance = new AnalyticsCard(inner, u"performanceCard"_s);
    performance->column()->addWidget(
        AwardsUi::label(u"الأداء خلال الفترة"_s, performance, 16, true));
    m_performanceEmpty =
        new EmptyAnalyticsState(u"لا توجد بيانات كافية لعرض الأداء."_s, performance);
    performance->column()->addWidget(m_performanceEmpty);
    m_performance = new DualLineAreaChart({}, {}, {}, {}, {}, {}, {}, 200, performance);
    performance->column()->addWidget(m_performance);
    col->addWidget(performance);

    auto* traffic = new AnalyticsCard(inner, u"trafficCard"_s);
    traffic->column()->addWidget(AwardsUi::label(u"مصادر حركة البيانات"_s, traffic, 16, true));
    m_trafficBox = new QVBoxLayout;
    m_trafficBox->setContentsMargins(0, 0, 0, 0);
    m_trafficBox->setSpacing(traffic->column()->spacing());
    traffic->column()->addLayout(m_trafficBox);
    col->addWidget(traffic);
    col->addStretch();
    // Called last because it writes to the range label, the cards, the chart, the placeholder and
    // the traffic box, which must all exist by now.
    redrawOverview(period);
    return inner;
}

QWidget* AnalyticsDashboardPage::_buildContentTab() {
    QVBoxLayout* col = nullptr;
    QWidget* inner = tabColumn(&col);
    inner->setObjectName(u"contentTab"_s);
    m_content = new ContentAnalyticsSection(m_values.content, inner);
    // The section is new, so the sort key saved by buildTabs() is applied again; a theme change
    // thus keeps the user's sorting.
    m_content->setSortKey(m_contentKey);
    col->addWidget(m_content);
    col->addStretch();
    return inner;
}

QWidget* AnalyticsDashboardPage::_buildFollowersTab(const AnalyticsPeriod& period) {
    QVBoxLayout* col = nullptr;
    QWidget* inner = tabColumn(&col);
    inner->setObjectName(u"followersTab"_s);
    auto* track = new AnalyticsCard(inner, u"netDailyCard"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(AwardsUi::label(u"تتبع صافي المتابعين يوميًا"_s, track, 14, true), 1);
    auto* view = new QPushButton(u"عرض"_s, track);
    view->setObjectName(u"openNetDaily"_s);
    view->setFlat(true);
    AppTheme::onThemeChange(view, [view] {
        view->setIcon(Icons::icon(u"chevron_left"_s, ThemeData::of(view).colors.primaryText, 18));
    });
    // Left to right places the icon on the left of the text even when the application runs right
    // to left, which suits an arrow pointing left.
    view->setLayoutDirection(Qt::LeftToRight);
    connect(view, &QPushButton::clicked, this,
            [this] { Navigator::of(this).push(new FollowersNetDailyPage(m_api)); });
    row->addWidget(view);
    track->column()->addLayout(row);
    col->addWidget(track);
    const AnalyticsSnapshot& v = m_values;
    m_followers =
        new FollowersAnalyticsSection(v.series.cumulativeNet, v.gender, v.age, v.country, v.hourly,
                                      v.weekdays, AnalyticsRules::rangeLabel(period), inner);
    m_followers->setAudienceKey(m_followersAudience);
    m_followers->setActivityKey(m_followersActivity);
    col->addWidget(m_followers);
    col->addStretch();
    return inner;
}

QWidget* AnalyticsDashboardPage::_buildViewersTab(const AnalyticsPeriod& period) {
    QVBoxLayout* col = nullptr;
    QWidget* inner = tabColumn(&col);
    inner->setObjectName(u"viewersTab"_s);
    const AnalyticsSnapshot& v = m_values;
    // Uses the same section type as the followers tab, but with the views series and its own pair
    // of saved keys, so the choices in the two tabs are restored separately.
    m_viewers =
        new FollowersAnalyticsSection(v.series.views, v.gender, v.age, v.country, v.hourly,
                                      v.weekdays, AnalyticsRules::rangeLabel(period), inner);
    m_viewers->setAudienceKey(m_viewersAudience);
    m_viewers->setActivityKey(m_viewersActivity);
    col->addWidget(m_viewers);
    col->addStretch();
    return inner;
}

// Holds fixed text and reads nothing from the snapshot, which is why redraw() has no step for this
// tab.
QWidget* AnalyticsDashboardPage::_buildLiveTab() {
    QVBoxLayout* col = nullptr;
    QWidget* inner = tabColumn(&col);
    inner->setObjectName(u"liveTab"_s);
    auto* card = new AnalyticsCard(inner, u"liveCard"_s);
    card->column()->addWidget(AwardsUi::label(u"البث المباشر"_s, card, 16, true));
    card->column()->addWidget(new EmptyAnalyticsState(
        u"لا توجد بيانات بث مباشر خلال هذه الفترة. سيتم عرض الإحصاءات عند بدء البث."_s, card));
    col->addWidget(card);
    col->addStretch();
    return inner;
}

} // namespace halvio
