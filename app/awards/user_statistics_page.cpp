/*
 * Loads one map of named counts for a user and builds the whole page from it. The constructor lays
 * out a stack with skeletons at index 0 and starts _loadStats(), which the refresh and retry
 * buttons run again. A load that ends while the page exists calls showContent(), which drops the
 * old content widget and builds either an error box or the figures, read through _v(). m_stats
 * survives a failed reload, so m_error decides the view only while there are no figures.
 */
#include "app/awards/user_statistics_page.h"

#include "app/awards/awards_api.h"
#include "app/awards/awards_logging.h"
#include "app/awards/awards_ui.h"
#include "app/awards/pyramid_chart.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/number_format_util.h"
#include "app/notifications/notification_skeleton.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString statCount(qint64 n) {
    return NumberFormatUtil::prettyCount(n);
}

QLabel* statIcon(const QString& name, const QColor& color, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(Icons::pixmap(name, color, size, parent->devicePixelRatioF()));
    return l;
}

} // namespace

UserStatisticsPage::UserStatisticsPage(QString userId, QString userName, AwardsApi& api,
                                       QWidget* parent)
    : QWidget(parent)
    , m_userId(std::move(userId))
    , m_userName(std::move(userName))
    , m_api(api) {
    QBoxLayout* actions = nullptr;
    QVBoxLayout* body =
        AwardsUi::scaffold(this, u"إحصائيات "_s + m_userName, u"userStatisticsPage"_s, &actions);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(u"statisticsRefresh"_s);
    m_refresh->setToolTip(u"تحديث"_s);
    m_refresh->setAutoRaise(true);
    // Off until the first load has ended, whether it worked or not; _loadStats() switches it on.
    m_refresh->setEnabled(false);
    AppTheme::onThemeChange(m_refresh, [this] {
        m_refresh->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(m_refresh), 22));
    });
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { spawn(_loadStats(), u"user statistics"_s); });
    actions->addWidget(m_refresh);
    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    auto* skeletons = new QWidget(holder);
    skeletons->setObjectName(u"statisticsSkeleton"_s);
    auto* sk = new QVBoxLayout(skeletons);
    for (int i = 0; i < 10; ++i)
        sk->addWidget(new NotificationSkeleton(skeletons));
    sk->addStretch();
    // The first widget added gets index 0, which _loadStats() relies on to bring the skeletons
    // back.
    m_stack->addWidget(skeletons);
    body->addWidget(holder, 1);
    // Has to come last: a QCoro task runs at once up to its first suspension, and _loadStats()
    // uses m_stack and m_refresh.
    spawn(_loadStats(), u"user statistics"_s);
}

// Gives 0 both for a key that is not in the map and when nothing is loaded. showContent() takes
// the error branch first, so a failed first load is not drawn as zeros.
qint64 UserStatisticsPage::_v(const QString& key) const {
    return m_stats ? m_stats->value(key, 0) : 0;
}

// Takes a ratio, not a percentage: 0.256 becomes 25.6, with one decimal, and the digits are then
// converted to Eastern Arabic ones.
QString UserStatisticsPage::_pct(double x) {
    return NumberFormatUtil::toEasternArabicDigits(QString::number(x * 100.0, 'f', 1)) + u"%"_s;
}

// With 50 likes and 200 views the result is 0.25. Zero views count as 1, so 5 likes without views
// give 5 and are clamped to 1, and 0 likes give 0 instead of a division by zero.
double UserStatisticsPage::ratioOf(qint64 n, qint64 views) {
    const double r = double(n) / double(views < 1 ? 1 : views);
    return std::isfinite(r) ? std::clamp(r, 0.0, 1.0) : 0.0;
}

QCoro::Task<> UserStatisticsPage::_loadStats() {
    // Turns null if the page is destroyed while the request is pending, since the coroutine can
    // outlive the widget. Until it is checked below, the results stay in locals.
    QPointer self{this};
    // With figures already on screen a reload leaves them visible; the skeletons return only while
    // there is nothing to show, as after a retry.
    if (!m_stats)
        m_stack->setCurrentIndex(0);
    std::optional<QMap<QString, qint64>> stats;
    std::optional<QString> error;
    try {
        stats = co_await m_api.getUserStatsOverview(m_userId);
    } catch (const std::exception& e) {
        qCDebug(lcAwards) << "statistics not read:" << ErrorUtils::errorText(e);
        error = ErrorUtils::isNetworkError(&e)
                    ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                    : u"تعذر تحميل الإحصائيات"_s;
    }
    if (!self)
        co_return;
    m_loading = false;
    m_refresh->setEnabled(true);
    // A failed reload records the error but keeps the earlier m_stats, so showContent() goes on
    // drawing the last good figures. A success clears the error.
    if (stats) {
        m_stats = stats;
        m_error.reset();
    } else {
        m_error = error;
    }
    showContent();
    Q_EMIT loaded();
}

// Rebuilds the view from m_stats and m_error rather than updating labels in place. m_content is
// the one replaceable page of the stack; the skeletons stay at index 0.
void UserStatisticsPage::showContent() {
    if (m_content) {
        m_stack->removeWidget(m_content);
        // Out of the tree at once: a look-up meanwhile finds only the new content.
        m_content->hide();
        m_content->setParent(nullptr);
        // Without a parent the widget has no owner left to free it. Deferring the deletion also
        // keeps a retry button alive if its own click is still being handled.
        m_content->deleteLater();
    }
    // An error fills the page only when no load has succeeded yet, so the else branch can count on
    // m_stats being set.
    if (m_error && !m_stats) {
        auto* box = new QWidget(this);
        box->setObjectName(u"statisticsError"_s);
        auto* col = new QVBoxLayout(box);
        col->addStretch();
        auto* text = AwardsUi::label(u"خطأ: "_s + *m_error, box, 16);
        text->setObjectName(u"statisticsErrorText"_s);
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        auto* retry = new QPushButton(u"إعادة المحاولة"_s, box);
        retry->setObjectName(u"statisticsRetry"_s);
        connect(retry, &QPushButton::clicked, this,
                [this] { spawn(_loadStats(), u"user statistics"_s); });
        col->addWidget(retry, 0, Qt::AlignCenter);
        col->addStretch();
        m_content = box;
    } else {
        QVBoxLayout* col = nullptr;
        QScrollArea* area = AwardsUi::scroll(this, &col);
        QWidget* inner = area->widget();
        // The average and per-post footnotes depend on this: with no posts they are passed as
        // empty text and _kpiCard() leaves the line out.
        const qint64 posts = _v(u"posts"_s);
        const qint64 views = _v(u"views"_s);
        // Copies are left out of the sum, though they get a rate and a row of their own below.
        const qint64 engagement = _v(u"likes"_s) + _v(u"comments"_s) + _v(u"shares"_s);
        const QString avg = u"متوسط "_s + statCount(_v(u"avg_views"_s)) + u" لكل منشور"_s;
        auto* grid = new QGridLayout;
        grid->setSpacing(10);
        grid->addWidget(_kpiCard(u"visibility"_s, u"إجمالي المشاهدات"_s, statCount(views),
                                 posts >= 1 ? avg : QString(), u"kpiViews"_s, inner),
                        0, 0);
        grid->addWidget(_kpiCard(u"local_fire_department"_s, u"معدل التفاعل"_s,
                                 _pct(ratioOf(engagement, views)),
                                 u"تفاعل: "_s + statCount(engagement), u"kpiEngagement"_s, inner),
                        0, 1);
        grid->addWidget(_kpiCard(u"people"_s, u"المتابعون"_s, statCount(_v(u"followers"_s)),
                                 u"يتابع: "_s + statCount(_v(u"following"_s)), u"kpiFollowers"_s,
                                 inner),
                        1, 0);
        // Rounds to a whole number, halves away from zero: 7 interactions over 2 posts are 3.5 and
        // count as 4. The test on posts also keeps the divisor from being zero.
        const QString perPost =
            posts >= 1 ? u"تفاعل/منشور: "_s +
                             statCount(qint64(std::round(double(engagement) / double(posts))))
                       : QString();
        grid->addWidget(_kpiCard(u"post_add"_s, u"عدد المنشورات"_s, statCount(posts), perPost,
                                 u"kpiPosts"_s, inner),
                        1, 1);
        col->addLayout(grid);
        col->addWidget(_sectionTitle(u"التحليلات الهرمية"_s, inner));
        col->addWidget(_pyramidCard(inner));
        col->addWidget(_sectionTitle(u"مؤشرات التفاعل (شريط تقدم احترافي)"_s, inner));
        col->addWidget(_rateRow(u"معدل الإعجاب"_s, QColor(0x2196F3), u"thumb_up"_s, _v(u"likes"_s),
                                u"rateLikes"_s, inner));
        col->addWidget(_rateRow(u"معدل التعليق"_s, QColor(0x3F51B5), u"comment"_s,
                                _v(u"comments"_s), u"rateComments"_s, inner));
        col->addWidget(_rateRow(u"معدل المشاركة"_s, QColor(0x4CAF50), u"share"_s, _v(u"shares"_s),
                                u"rateShares"_s, inner));
        col->addWidget(_rateRow(u"معدل النسخ"_s, QColor(0xFF9800), u"content_copy"_s,
                                _v(u"copies"_s), u"rateCopies"_s, inner));
        col->addWidget(_sectionTitle(u"الأرقام التفصيلية"_s, inner));
        col->addWidget(_countRow(u"visibility"_s, u"إجمالي المشاهدات"_s, views,
                                 posts >= 1 ? avg : QString(), inner));
        col->addWidget(_countRow(u"local_fire_department"_s, u"إجمالي التفاعل"_s, engagement,
                                 u"الإعجابات + التعليقات + المشاركات"_s, inner));
        col->addWidget(_countRow(u"thumb_up"_s, u"الإعجابات"_s, _v(u"likes"_s), {}, inner));
        col->addWidget(_countRow(u"comment"_s, u"التعليقات"_s, _v(u"comments"_s), {}, inner));
        col->addWidget(_countRow(u"share"_s, u"المشاركات"_s, _v(u"shares"_s), {}, inner));
        col->addWidget(_countRow(u"content_copy"_s, u"النسخ"_s, _v(u"copies"_s), {}, inner));
        col->addWidget(_countRow(u"people"_s, u"المتابعون"_s, _v(u"followers"_s), {}, inner));
        col->addWidget(
            _countRow(u"person_add"_s, u"يتابع (following)"_s, _v(u"following"_s), {}, inner));
        auto* close = new QPushButton(u"إغلاق"_s, inner);
        close->setObjectName(u"statisticsClose"_s);
        connect(close, &QPushButton::clicked, this, [this] { Navigator::of(this).pop(); });
        col->addWidget(close);
        col->addStretch();
        m_content = area;
    }
    m_stack->addWidget(m_content);
    // Adding a widget does not make it current when the stack already holds one, so the switch
    // away from the skeletons is explicit.
    m_stack->setCurrentWidget(m_content);
}

// The value and footnote labels get names derived from objectName, such as kpiViews_value and
// kpiViews_footnote, so each can be looked up alone. An empty footnote creates no label at all.
QWidget* UserStatisticsPage::_kpiCard(const QString& icon, const QString& label,
                                      const QString& value, const QString& footnote,
                                      const QString& objectName, QWidget* parent) {
    QFrame* card = AwardsUi::card(parent, objectName);
    auto* col = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    top->addWidget(statIcon(icon, QColor(0xB71C1C), 22, card));
    top->addWidget(AwardsUi::label(label, card, 13), 1);
    col->addLayout(top);
    auto* v = AwardsUi::label(value, card, 20, true);
    v->setObjectName(objectName + u"_value"_s);
    col->addWidget(v);
    if (!footnote.isEmpty()) {
        auto* f = AwardsUi::label(footnote, card, 12, false, QColor(0x808080));
        f->setObjectName(objectName + u"_footnote"_s);
        col->addWidget(f);
    }
    return card;
}

// Measures n against the views through ratioOf(). The same ratio feeds the value text, the bar and
// the line under it, so the three agree.
QWidget* UserStatisticsPage::_rateRow(const QString& title, const QColor& color,
                                      const QString& icon, qint64 n, const QString& objectName,
                                      QWidget* parent) {
    const double ratio = ratioOf(n, _v(u"views"_s));
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(statIcon(icon, color, 18, box));
    top->addWidget(AwardsUi::label(title, box, 14), 1);
    auto* value = AwardsUi::label(statCount(n) + u" · "_s + _pct(ratio), box, 13, true);
    value->setObjectName(objectName + u"_value"_s);
    top->addWidget(value);
    col->addLayout(top);
    auto* bar = new QProgressBar(box);
    // Thousandths give the bar a finer step than whole percents: 0.25 becomes 250. The cast cuts
    // off the rest, so a ratio under 0.001 leaves the bar empty.
    bar->setRange(0, 1000);
    bar->setValue(int(ratio * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    bar->setStyleSheet(AwardsUi::barStyle(color, AppTheme::getBorderColor(this), 5));
    col->addWidget(bar);
    auto* under = AwardsUi::label(u"النسبة: "_s + _pct(ratio), box, 11, false, QColor(0x808080));
    // Absolute: a plain right in this right-to-left page would be mirrored to the left.
    under->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    col->addWidget(under);
    return box;
}

QWidget* UserStatisticsPage::_countRow(const QString& icon, const QString& title, qint64 n,
                                       const QString& subtitle, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(statIcon(icon, AppTheme::getIconColor(parent), 20, row));
    auto* texts = new QVBoxLayout;
    texts->addWidget(AwardsUi::label(title, row, 14));
    if (!subtitle.isEmpty())
        texts->addWidget(AwardsUi::label(subtitle, row, 11, false, QColor(0x808080)));
    line->addLayout(texts, 1);
    line->addWidget(AwardsUi::label(statCount(n), row, 14, true));
    return row;
}

// The stage order is fixed, shares first and views last, and is not sorted by count. Engagement is
// summed as in showContent(), so both have to change together.
QWidget* UserStatisticsPage::_pyramidCard(QWidget* parent) {
    const qint64 engagement = _v(u"likes"_s) + _v(u"comments"_s) + _v(u"shares"_s);
    QList<PyramidChart::Stage> stages{
        {u"المشاركات"_s, _v(u"shares"_s), QColor::fromRgba(0xFF3949AB), u"share"_s},
        {u"التعليقات"_s, _v(u"comments"_s), QColor::fromRgba(0xFF1E88E5), u"comment"_s},
        {u"إجمالي التفاعل"_s, engagement, QColor::fromRgba(0xFF00ACC1), u"local_fire_department"_s},
        {u"إجمالي المشاهدات"_s, _v(u"views"_s), QColor::fromRgba(0xFF43A047), u"visibility"_s},
    };
    // Serves only as a test for no data. It counts shares and comments twice, since engagement
    // includes them: 2 shares, 3 comments, 5 likes and 100 views give 115.
    qint64 total = 0;
    for (const auto& s : stages)
        total += s.value;
    QFrame* card = AwardsUi::card(parent, u"pyramidCard"_s);
    auto* col = new QVBoxLayout(card);
    if (total == 0) {
        auto* empty = AwardsUi::label(u"لا توجد بيانات كافية لعرض المخطط حالياً"_s, card, 14);
        empty->setObjectName(u"pyramidEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        col->addWidget(empty);
        return card;
    }
    col->addWidget(AwardsUi::label(u"المخطط الهرمي (مسار التفاعل)"_s, card, 15, true));
    col->addWidget(new PyramidChart(stages, card));
    col->addWidget(AwardsUi::label(
        u"يعرض انتقال المستخدمين من المشاهدات إلى التفاعل ثم التعليقات والمشاركات."_s, card, 12,
        false, QColor(0x808080)));
    return card;
}

QWidget* UserStatisticsPage::_sectionTitle(const QString& text, QWidget* parent) {
    return AwardsUi::label(text, parent, 17, true);
}

} // namespace halvio
