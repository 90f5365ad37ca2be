/*
 * Shows the signed-in user's activity log as a scrolling list of cards with filter chips, paging,
 * refresh and delete. The constructor, the refresh button and the chips start a first-page load,
 * which empties the list and fills it again; scrolling near the end fetches the page older than
 * the last entry held. The loading flag, error, entries and running page are shared state, and
 * showState rebuilds the visible area from them, so a change to them has to be followed by that
 * call. Generation tickets keep answers of a superseded load out of the list.
 */
#include "app/studio/activity_log_screen.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/studio/activity_log_api.h"
#include "app/studio/activity_log_rules.h"
#include "app/studio/studio_chip.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A card that reports a click anywhere on it.
class TappableFrame : public QFrame {
public:
    explicit TappableFrame(std::function<void()> onTap, QWidget* parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A press that is dragged off the card and released outside it does not count as a tap. The
    // delete button on a card handles its own left clicks, so deleting does not open the post as
    // well.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// The parent must not be null: the theme colour and the pixel ratio of the icon are both read from
// it.
QLabel* iconTile(const QString& icon, int size, QWidget* parent) {
    auto* tile = new QLabel(parent);
    tile->setObjectName(u"activityIconTile"_s);
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    const QColor primary = ThemeData::of(parent).colors.primary;
    tile->setPixmap(Icons::pixmap(icon, primary, 22, parent->devicePixelRatioF()));
    QColor fill = primary;
    fill.setAlphaF(0.12);
    AwardsUi::box(tile, fill, QColor(), 12);
    return tile;
}

} // namespace

ActivityLogScreen::ActivityLogScreen(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    QBoxLayout* actions = nullptr;
    QVBoxLayout* body =
        AwardsUi::scaffold(this, u"سجل النشاطات"_s, u"activityLogScreen"_s, &actions);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(u"activityRefresh"_s);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setAutoRaise(true);
    AppTheme::onThemeChange(refresh, [refresh] {
        refresh->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(refresh), 22));
    });
    // Refreshing during a load is allowed; the newer load's ticket makes the older answer void.
    connect(refresh, &QToolButton::clicked, this,
            [this] { spawn(_loadInitial(), u"activity log"_s); });
    actions->addWidget(refresh);
    body->addSpacing(8);
    body->addWidget(_buildHeader());
    body->addWidget(_filters());
    body->addSpacing(8);
    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    body->addWidget(holder, 1);
    // showState writes to the header's labels and to m_stack, so the header and the stack have to
    // be built before this.
    AppTheme::onThemeChange(this, [this] { showState(); });
    spawn(_loadInitial(), u"activity log"_s);
}

QWidget* ActivityLogScreen::_buildHeader() {
    auto* card = new QFrame(this);
    card->setObjectName(u"activityHeader"_s);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(iconTile(u"history"_s, 44, card));
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(AwardsUi::label(u"متابعة نشاطاتك"_s, card, 14, true));
    m_count = AwardsUi::label(QString(), card, 12);
    m_count->setObjectName(u"activityCount"_s);
    text->addWidget(m_count);
    row->addLayout(text, 1);
    m_statePill = new QLabel(card);
    m_statePill->setObjectName(u"activityStatePill"_s);
    row->addWidget(m_statePill);
    AppTheme::onThemeChange(card, [card] {
        AwardsUi::box(card, AppTheme::getSurfaceColor(card), AppTheme::getBorderColor(card), 14);
    });
    auto* outer = new QWidget(this);
    auto* margins = new QVBoxLayout(outer);
    margins->setContentsMargins(12, 0, 12, 4);
    margins->addWidget(card);
    return outer;
}

QWidget* ActivityLogScreen::_filters() {
    auto* inner = new QWidget(this);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    for (const auto& [label, value] : ActivityLogRules::filters()) {
        auto* chip = new StudioChip(label, value == m_filter, inner);
        chip->setObjectName(u"activityFilter_"_s + value.value_or(u"all"_s));
        // The handler outlives the temporary list this loop walks, so it captures its own copy of
        // the value.
        const std::optional<QString> v = value;
        connect(chip, &QPushButton::clicked, this, [this, v] { setFilter(v); });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    row->addStretch();
    auto* area = new SidewaysStrip(inner, this);
    area->setObjectName(u"activityFilters"_s);
    return area;
}

// Selects the matching chip and reloads from the first page. Chips were appended in the order of
// filters(), so index i means the same filter in both lists; the chip for everything has no value
// and matches an unset m_filter. Choosing the selected chip again simply reloads.
void ActivityLogScreen::setFilter(std::optional<QString> filter) {
    m_filter = std::move(filter);
    const auto all = ActivityLogRules::filters();
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(all[i].second == m_filter);
    spawn(_loadInitial(), u"activity log"_s);
}

QCoro::Task<> ActivityLogScreen::_loadInitial() {
    // The screen may be destroyed while a request is pending. The guarded pointer lives in the
    // coroutine's frame, so it can be tested after the wait, before any member is touched.
    QPointer self{this};
    // Only the newest first-page load fills the list: it is the last chosen filter's.
    const Generation::Ticket ticket = m_generation.next();
    m_loading = true;
    m_error.reset();
    m_entries.clear();
    m_hasMore = true;
    showState();
    const std::optional<QString> filter = m_filter;
    QList<ActivityLogEntry> rows;
    // The failure is kept in a local rather than shown from the handler, so that a late error
    // passes the same check as late rows and cannot replace a newer load's state.
    std::optional<QString> failure;
    try {
        // Left unset, so the query has no upper bound and returns the newest page.
        const std::optional<QDateTime> before;
        rows = co_await m_options.api->fetchMyActivityLogs(filter, before);
    } catch (const std::exception& e) {
        failure = ActivityLogRules::friendlyErrorMessage(e);
    }
    if (!self || !ticket.isCurrent())
        co_return;
    m_loading = false;
    if (failure) {
        m_error = failure;
    } else {
        m_entries.append(rows);
        // A full page suggests that more may follow. With 50 rows another page is tried, with 49
        // the log has ended; a log of exactly 50 costs one extra request, which returns nothing
        // and clears the flag.
        m_hasMore = rows.size() >= ActivityLogApi::kPageSize;
    }
    showState();
    Q_EMIT loaded();
}

QCoro::Task<> ActivityLogScreen::_loadMore() {
    // The empty check also protects fetchMore, which reads the last entry without testing for one.
    if (m_entries.isEmpty() || m_loading || !m_hasMore || m_more.isRunning())
        co_return;
    QPointer self{this};
    // The fetch is started before the redraw because showState asks m_more whether to draw the
    // spinner.
    auto flight = m_more.run([this] { return fetchMore(); });
    showState(); // with the spinner at the end
    co_await flight;
    if (!self)
        co_return;
    // Runs after a failed page too, as the view still has to be rebuilt once the wait is over.
    showState();
    Q_EMIT loaded();
}

QCoro::Task<> ActivityLogScreen::fetchMore() {
    QPointer self{this};
    // Takes the current ticket instead of a new one: a page belongs to the load it extends and
    // must not cancel it. If a filter change or refresh starts meanwhile, this ticket goes stale
    // and the rows are dropped.
    const Generation::Ticket ticket = m_generation.current();
    const std::optional<QString> filter = m_filter;
    // Copied before the wait, since a reload can clear m_entries while the request is pending.
    const std::optional<QDateTime> before = m_entries.last().createdAt;
    QList<ActivityLogEntry> rows;
    bool ok = true;
    try {
        rows = co_await m_options.api->fetchMyActivityLogs(filter, before);
    } catch (const std::exception&) {
        ok = false; // silent: the next scroll near the end tries again
    }
    // Leaving here keeps both the entries and m_hasMore as they were, which is what lets a later
    // scroll retry.
    if (!self || !ticket.isCurrent() || !ok)
        co_return;
    m_entries.append(rows);
    m_hasMore = rows.size() >= ActivityLogApi::kPageSize;
}

void ActivityLogScreen::_onScroll(int value) {
    if (!m_list || !m_hasMore || m_loading || m_more.isRunning())
        return;
    // Loading begins 240 pixels before the end: with a maximum of 1000, any value from 760 upwards
    // asks for the next page.
    if (value >= m_list->verticalScrollBar()->maximum() - 240)
        spawn(_loadMore(), u"activity log page"_s);
}

// The id is taken by value because the card that supplied it may be rebuilt while the dialog is
// open.
QCoro::Task<> ActivityLogScreen::_confirmAndDelete(QString id) {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"حذف السجل"_s;
    options.message = u"هل تريد حذف هذا السجل من نشاطاتك؟"_s;
    options.confirmText = u"حذف"_s;
    options.objectName = u"activityDeleteDialog"_s;
    options.confirmObjectName = u"activityDeleteConfirm"_s;
    options.cancelObjectName = u"activityDeleteCancel"_s;
    const bool yes = co_await confirm(this, options);
    if (!self || !yes)
        co_return;
    co_await _deleteEntry(id);
}

// Asks the backend first and changes the list only once that succeeds, so a failed delete leaves
// the entry visible and shows a message.
QCoro::Task<> ActivityLogScreen::_deleteEntry(QString id) {
    QPointer self{this};
    std::optional<QString> failure;
    try {
        co_await m_options.api->deleteMyActivityLog(id);
    } catch (const std::exception& e) {
        failure = ActivityLogRules::friendlyErrorMessage(e);
    }
    if (!self)
        co_return;
    if (failure) {
        showSnackBar(this, *failure);
        co_return;
    }
    // Searched by id, not by position: a page or a reload may have changed the list while the
    // delete was pending.
    m_entries.removeIf([&id](const ActivityLogEntry& e) { return e.id == id; });
    showState();
    Q_EMIT deleted(id);
}

void ActivityLogScreen::_openTarget(const ActivityLogEntry& entry) {
    const std::optional<QString> post = ActivityLogRules::postIdToOpen(entry);
    // An entry with no post to open, or a screen given no openPost callback, ignores the tap.
    if (!post || !m_options.openPost)
        return;
    spawn(m_options.openPost(this, *post), u"activity log post"_s);
}

// Rebuilds the area below the filters from the current state. Loading wins over an error, an error
// over the empty text, and the list is built only when none of them applies.
void ActivityLogScreen::showState() {
    // Counts the entries loaded so far: 50 after a full first page, 73 after a second page of 23.
    m_count->setText(u"عدد السجلات: "_s + QString::number(m_entries.size()));
    const ThemeData& theme = ThemeData::of(this);
    QColor pillFill = theme.colors.primary;
    pillFill.setAlphaF(0.12);
    m_statePill->setText(m_loading ? u"جارٍ التحميل"_s : u"محدّث"_s);
    AwardsUi::chip(m_statePill, pillFill, theme.colors.primaryText, 10);

    // Read while m_list still points to the old list; it is 0 when the previous state had none.
    const int keepScroll = m_list ? m_list->verticalScrollBar()->value() : 0;
    QWidget* next = nullptr;
    // Stays null in the states without a list. _onScroll tests for that, and the old area is about
    // to be deleted, so its pointer must not be kept.
    m_list = nullptr;
    // Neither widget has a parent yet: the layout gives w to the box, and m_stack takes the box
    // over when it is added below.
    const auto centred = [](QWidget* w) {
        auto* box = new QWidget;
        auto* col = new QVBoxLayout(box);
        col->addStretch();
        col->addWidget(w, 0, Qt::AlignCenter);
        col->addStretch();
        return box;
    };
    if (m_loading) {
        auto* bar = new QProgressBar;
        bar->setObjectName(u"activityLoading"_s);
        // A range from 0 to 0 makes Qt draw a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(120, 4);
        next = centred(bar);
    } else if (m_error) {
        auto* text =
            AwardsUi::label(u"تعذر تحميل سجل النشاطات."_s + u"\n"_s + *m_error, nullptr, 14);
        text->setObjectName(u"activityError"_s);
        text->setAlignment(Qt::AlignCenter);
        next = centred(text);
    } else if (m_entries.isEmpty()) {
        auto* text = AwardsUi::label(u"لا توجد نشاطات بعد"_s, nullptr, 14);
        text->setObjectName(u"activityEmpty"_s);
        text->setAlignment(Qt::AlignCenter);
        next = centred(text);
    } else {
        auto* area = new QScrollArea;
        area->setObjectName(u"activityList"_s);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = new QWidget(area);
        auto* col = new QVBoxLayout(inner);
        col->setContentsMargins(12, 6, 12, 6);
        col->setSpacing(12);
        for (const ActivityLogEntry& entry : m_entries)
            col->addWidget(entryCard(entry, inner));
        if (m_more.isRunning()) {
            auto* bar = new QProgressBar(inner);
            bar->setObjectName(u"activityLoadingMore"_s);
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedSize(80, 4);
            col->addWidget(bar, 0, Qt::AlignCenter);
        } else {
            col->addSpacing(72);
        }
        col->addStretch();
        area->setWidget(inner);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this](int v) { _onScroll(v); });
        m_list = area;
        next = area;
    }
    // Taking a widget out of the layout neither hides nor deletes it, so both are done here.
    // Deletion is deferred because this call can come from the old list's own scroll bar, through
    // _onScroll and _loadMore, and the sender must survive its signal.
    if (m_shown) {
        m_stack->removeWidget(m_shown);
        m_shown->hide();
        m_shown->deleteLater();
    }
    m_shown = next;
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    if (m_list)
        m_list->verticalScrollBar()->setValue(keepScroll);
}

QWidget* ActivityLogScreen::entryCard(const ActivityLogEntry& entry, QWidget* parent) {
    // The handler keeps a copy, since m_entries can be cleared or reallocated while the card still
    // exists, and a reference into it would dangle.
    const ActivityLogEntry copy = entry;
    QPointer<ActivityLogScreen> self{this};
    auto* card = new TappableFrame(
        [self, copy] {
            if (self)
                self->_openTarget(copy);
        },
        parent);
    card->setObjectName(u"activity_"_s + entry.id);
    card->setAccessibleName(ActivityLogRules::titleForType(entry.type));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(iconTile(ActivityLogRules::iconForType(entry.type), 42, card), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* title = AwardsUi::label(ActivityLogRules::titleForType(entry.type), card, 14, true);
    title->setObjectName(u"activityTitle"_s);
    text->addWidget(title);
    if (const auto sub = ActivityLogRules::subtitle(entry)) {
        auto* s = AwardsUi::label(*sub, card, 12);
        s->setObjectName(u"activitySubtitle"_s);
        // Caps the subtitle at about two lines: with a line spacing of 16 the limit is 34 pixels,
        // and taller text is cut off.
        s->setMaximumHeight(s->fontMetrics().lineSpacing() * 2 + 2);
        text->addWidget(s);
    }
    auto* time = new QLabel(ActivityLogRules::formatTime(entry), card);
    time->setObjectName(u"activityTime"_s);
    QFont f = time->font();
    f.setPixelSize(11);
    time->setFont(f);
    QColor pill = ThemeData::of(this).colors.onSurface;
    pill.setAlphaF(0.08);
    AwardsUi::chip(time, pill, AppTheme::getTextSecondaryColor(this), 8);
    text->addWidget(time, 0, Qt::AlignLeading);
    row->addLayout(text, 1);
    // A button in place of the touch screens' swipe: a desktop has no swipe.
    auto* remove = new QToolButton(card);
    remove->setObjectName(u"activityDelete"_s);
    remove->setToolTip(u"حذف السجل"_s);
    remove->setAutoRaise(true);
    remove->setIcon(Icons::icon(u"delete_outline"_s, QColor(0xD32F2F), 20));
    const QString id = entry.id;
    // With this screen as the context object, Qt drops the connection when the screen is
    // destroyed, so the captured pointer is not used afterwards.
    connect(remove, &QToolButton::clicked, this,
            [this, id] { spawn(_confirmAndDelete(id), u"activity delete"_s); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    auto* chevron = new QLabel(card);
    chevron->setPixmap(
        Icons::pixmap(u"chevron_left"_s, AppTheme::getIconColor(this), 20, devicePixelRatioF()));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    AppTheme::onThemeChange(card, [card] {
        AwardsUi::box(card, AppTheme::getSurfaceColor(card), AppTheme::getBorderColor(card), 14);
    });
    return card;
}

} // namespace halvio
