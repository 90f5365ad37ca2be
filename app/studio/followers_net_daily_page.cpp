/*
 * Shows the daily net follower change as a chart and a list, and swaps that view for a progress
 * bar or an error text as its state demands. The constructor lays out the frame and starts
 * _load(), which the refresh button starts again. _load() records the outcome in the member fields
 * and calls showState() before and after the wait; showState() builds a fresh widget for the stack
 * from those fields. loaded() follows the redraw, so listeners find the finished state.
 */
#include "app/studio/followers_net_daily_page.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/studio/analytics_api.h"
#include "app/studio/analytics_card.h"
#include "app/studio/empty_analytics_state.h"
#include "app/studio/line_area_chart.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

// The fraction is cut toward zero before the sign is chosen, so 12.9 gives "+12", -3.7 gives "-3"
// and -0.4 gives "+0". Negative numbers bring their own minus sign.
QString FollowersNetDailyPage::netText(double net) {
    const qint64 whole = qint64(net);
    return whole >= 0 ? u"+"_s + QString::number(whole) : QString::number(whole);
}

FollowersNetDailyPage::FollowersNetDailyPage(AnalyticsApi& api, QWidget* parent)
    : QWidget(parent)
    , m_api(api) {
    QBoxLayout* actions = nullptr;
    QVBoxLayout* body =
        AwardsUi::scaffold(this, u"صافي المتابعين يوميًا"_s, u"followersNetDailyPage"_s, &actions);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(u"netDailyRefresh"_s);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setAutoRaise(true);
    AppTheme::onThemeChange(refresh, [refresh] {
        refresh->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(refresh), 22));
    });
    connect(refresh, &QToolButton::clicked, this, [this] { spawn(_load(), u"net daily"_s); });
    actions->addWidget(refresh);
    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    body->addWidget(holder, 1);
    // The views take colours from the theme while they are built, so a theme change builds the
    // current one anew.
    AppTheme::onThemeChange(this, [this] { showState(); });
    // Comes last because _load() draws through m_stack, which has to exist by then.
    spawn(_load(), u"net daily"_s);
}

QCoro::Task<> FollowersNetDailyPage::_load() {
    // The page can be destroyed while the request is in flight; this pointer then turns null and
    // tells the resumed coroutine to leave the members alone.
    QPointer self{this};
    m_loading = true;
    m_error.reset();
    showState();
    // The outcome waits in locals until the page is known to be alive.
    std::optional<AnalyticsApi::NetDaily> rows;
    std::optional<QString> failure;
    try {
        rows = co_await m_api.loadFollowersNetDaily(QDateTime::currentDateTime());
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    m_loading = false;
    // A failure leaves the days and values of the previous load in place; the error view merely
    // covers them.
    if (failure)
        m_error = failure;
    else if (rows) {
        m_days = rows->days;
        m_net = rows->net;
    }
    showState();
    Q_EMIT loaded();
}

void FollowersNetDailyPage::showState() {
    QWidget* next = nullptr;
    if (m_loading) {
        // Built without a parent; adding it to the stack at the end gives it one.
        auto* box = new QWidget;
        box->setObjectName(u"netDailyLoading"_s);
        auto* col = new QVBoxLayout(box);
        auto* bar = new QProgressBar(box);
        // An empty range turns the bar into a busy indicator.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(120, 4);
        col->addStretch();
        col->addWidget(bar, 0, Qt::AlignCenter);
        col->addStretch();
        next = box;
    } else if (m_error) {
        // The failure's own text stays in the log.
        auto* text = AwardsUi::label(u"حدث خطأ أثناء التحميل."_s, nullptr, 14, false,
                                     AppTheme::getErrorColor(this));
        text->setObjectName(u"netDailyError"_s);
        text->setAlignment(Qt::AlignCenter);
        next = text;
    } else {
        auto* area = new QScrollArea;
        area->setObjectName(u"netDailyContent"_s);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget(area);
        auto* col = new QVBoxLayout(inner);
        col->setContentsMargins(16, 12, 16, 16);
        col->setSpacing(16);
        auto* chart = new AnalyticsCard(inner, u"netDailyChartCard"_s);
        chart->column()->addWidget(AwardsUi::label(u"آخر 30 يومًا"_s, chart, 16, true));
        if (m_net.isEmpty())
            chart->column()->addWidget(
                new EmptyAnalyticsState(u"لا توجد بيانات كافية لعرض الصافي اليومي."_s, chart));
        else
            chart->column()->addWidget(new LineAreaChart(m_net, 180, chart));
        col->addWidget(chart);
        auto* details = new AnalyticsCard(inner, u"netDailyDetailsCard"_s);
        details->column()->addWidget(AwardsUi::label(u"تفاصيل الأيام"_s, details, 16, true));
        if (m_days.isEmpty())
            details->column()->addWidget(
                new EmptyAnalyticsState(u"لا توجد تفاصيل للعرض."_s, details));
        for (int i = 0; i < m_days.size(); ++i) {
            auto* row = new QHBoxLayout;
            row->addWidget(AwardsUi::label(m_days[i], details, 13), 1);
            // A day with no matching value counts as 0 and shows "+0", which keeps the index
            // inside m_net.
            const double net = i < m_net.size() ? m_net[i] : 0;
            const QColor colour =
                net >= 0 ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFFFF5252);
            QColor fill = colour;
            fill.setAlphaF(0.12);
            auto* pill = new QLabel(netText(net), details);
            pill->setObjectName(u"netDailyPill"_s);
            AwardsUi::chip(pill, fill, colour, 20);
            QFont f = pill->font();
            f.setPixelSize(12);
            f.setBold(true);
            pill->setFont(f);
            row->addWidget(pill);
            details->column()->addLayout(row);
        }
        col->addWidget(details);
        col->addStretch();
        area->setWidget(inner);
        next = area;
    }
    // Removing a widget from the layout neither hides nor deletes it, so both are done here; the
    // deletion waits for the event loop.
    if (m_shown) {
        m_stack->removeWidget(m_shown);
        m_shown->hide();
        m_shown->deleteLater();
    }
    m_shown = next;
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
}

} // namespace halvio
