/*
 * Shows the signed-in user's notifications as one list and passes actions on its rows to the
 * backend interface. The constructor builds a stack of four views and reads the device's cached
 * rows; the first time the page is shown it opens the live stream. Each delivered list is saved
 * for the next visit, then redraw() joins it with the cached and older rows, filters the result
 * into m_rows and picks the view. The lazy list builds its widgets from m_rows, so m_rows has to
 * be current before the list is reset. Coroutines that touch the page after waiting hold a
 * QPointer to it and stop if it has gone.
 */
#include "app/notifications/notifications_page.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/notifications/notification_feed.h"
#include "app/notifications/notification_row.h"
#include "app/notifications/notification_skeleton.h"
#include "app/notifications/notification_tap_router.h"
#include "app/notifications/notification_texts.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/notifications_stream.h"
#include "app/notifications/outcome_message.h"
#include "app/offline/offline_cache_service.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString cacheKey = u"notifications_cache"_s;
constexpr int kSkeletonRows = 10;

// A choice chip: dark red with white text when selected.
class FilterChip : public QPushButton {
public:
    FilterChip(const QString& text, QWidget* parent)
        : QPushButton(text, parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(34);
    }
    // Leaves 16 pixels at each side of the text and keeps the height at 34 or more: text 50 by 18
    // gives 82 by 34, because 18 + 14 = 32 is below the minimum, while text 24 high gives 38.
    QSize sizeHint() const override {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {text.width() + 32, std::max(34, text.height() + 14)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = AppTheme::isDark(this);
        // Inset by one pixel so that the antialiased border is not cut off at the widget's edge; a
        // corner radius of half the height then makes the ends round.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xB7, 0x1C, 0x1C));
        } else {
            p.setPen(QPen(AppTheme::getBorderColor(this), 1));
            p.setBrush(dark ? QColor(0x1E, 0x1E, 0x1E) : AppTheme::getSurfaceColor(this));
        }
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(isChecked() || dark ? QColor(Qt::white) : AppTheme::getTextPrimaryColor(this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The button has only an icon, so the tip doubles as its accessible name. The icon itself is set
// in applyTheme(), since its colour follows the theme.
QToolButton* headerButton(QWidget* parent, const QString& name, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Starts from the widget's current palette so that its other colours survive, and sets both roles
// so that it works for labels and for buttons.
void setTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

} // namespace

NotificationsPage::NotificationsPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    Q_ASSERT(m_options.api);
    setObjectName(u"notifications_page"_s);
    // The layouts below are mirrored by this: the title, though added first, stands at the right
    // and the two buttons at the left.
    setLayoutDirection(Qt::RightToLeft);
    m_router = new NotificationTapRouter(*m_options.api, this, m_options.spaces);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 8, 4);
    m_title = new QLabel(u"الإشعارات"_s, this);
    m_title->setObjectName(u"notifications_title"_s);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(20);
    m_title->setFont(titleFont);
    m_cleanup = headerButton(this, u"notifications_cleanup"_s, u"تنظيف الإشعارات المكررة"_s);
    m_markAll = headerButton(this, u"notifications_mark_all"_s, u"تعليم الكل كمقروء"_s);
    header->addWidget(m_title, 1);
    header->addWidget(m_cleanup);
    header->addWidget(m_markAll);
    col->addLayout(header);
    connect(m_cleanup, &QToolButton::clicked, this,
            [this] { spawn(cleanDuplicates(), u"clean notifications"_s); });
    connect(m_markAll, &QToolButton::clicked, this,
            [this] { spawn(markAllRead(), u"mark notifications read"_s); });

    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(16, 4, 16, 8);
    chips->setSpacing(8);
    m_all = new FilterChip(u"الكل"_s, this);
    m_all->setObjectName(u"notifications_filter_all"_s);
    m_unread = new FilterChip(u"غير مقروءة"_s, this);
    m_unread->setObjectName(u"notifications_filter_unread"_s);
    m_all->setChecked(true);
    chips->addStretch(1);
    chips->addWidget(m_all);
    chips->addWidget(m_unread);
    chips->addStretch(1);
    col->addLayout(chips);
    connect(m_all, &QPushButton::clicked, this, [this] { setUnreadOnly(false); });
    connect(m_unread, &QPushButton::clicked, this, [this] { setUnreadOnly(true); });

    // redraw() picks the views by number, so the order in which they are added here matters: 0
    // skeletons, 1 error, 2 empty, 3 list.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(u"notifications_body"_s);
    auto* skeletons = new QWidget(m_body);
    skeletons->setObjectName(u"notifications_loading"_s);
    auto* sk = new QVBoxLayout(skeletons);
    sk->setContentsMargins(8, 0, 8, 0);
    sk->setSpacing(4);
    for (int i = 0; i < kSkeletonRows; ++i)
        sk->addWidget(new NotificationSkeleton(skeletons));
    sk->addStretch(1);
    m_body->addWidget(skeletons);

    m_error = new QWidget(m_body);
    m_error->setObjectName(u"notifications_error"_s);
    auto* ev = new QVBoxLayout(m_error);
    ev->addStretch(1);
    auto* wifi = new QLabel(m_error);
    wifi->setPixmap(
        Icons::pixmap(u"wifi_off"_s, QColor(0x9E, 0x9E, 0x9E), 72, devicePixelRatioF()));
    wifi->setAlignment(Qt::AlignCenter);
    auto* errorTitle = new QLabel(u"التطبيق غير متصل بالإنترنت"_s, m_error);
    QFont bold = errorTitle->font();
    bold.setBold(true);
    errorTitle->setFont(bold);
    errorTitle->setAlignment(Qt::AlignCenter);
    auto* errorText = new QLabel(
        u"تعذر تحميل الإشعارات. يرجى الاتصال بالإنترنت ثم المحاولة مرة أخرى."_s, m_error);
    errorText->setWordWrap(true);
    errorText->setAlignment(Qt::AlignCenter);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, m_error);
    retry->setObjectName(u"notifications_retry"_s);
    // The same subscription stays: the view waits for its next list.
    connect(retry, &QPushButton::clicked, this, [this] { redraw(); });
    ev->addWidget(wifi);
    ev->addWidget(errorTitle);
    ev->addWidget(errorText);
    ev->addWidget(retry, 0, Qt::AlignCenter);
    ev->addStretch(1);
    m_body->addWidget(m_error);

    m_empty = new QLabel(u"لا توجد إشعارات"_s, m_body);
    m_empty->setObjectName(u"notifications_empty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);

    m_list = new LazyList(LazyList::Mode::Vertical, m_body);
    m_list->setObjectName(u"notifications_list"_s);
    m_list->setEstimatedExtent(80);
    m_list->setSpacing(2);
    m_list->setFrameShape(QFrame::NoFrame);
    // One more than the rows, for the footer with the button for older ones: with 3 rows the list
    // asks for indexes 0 to 3, and index 3 is the footer.
    m_list->setDelegate([this] { return int(m_rows.size()) + 1; },
                        [this](int index) { return buildRow(index); });
    m_body->addWidget(m_list);
    col->addWidget(m_body, 1);

    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] { refreshList(); });

    AppTheme::onThemeChange(this, [this] { applyTheme(); });
    _loadCachedNotifications();
}

NotificationsPage::~NotificationsPage() = default;

// Icons are drawn in a fixed colour rather than taking it from the palette, so a theme change has
// to make them again. The error view's labels are found by type, which means a label added there
// later is coloured too.
void NotificationsPage::applyTheme() {
    const bool dark = AppTheme::isDark(this);
    const QColor text = dark ? QColor(Qt::white) : AppTheme::getTextPrimaryColor(this);
    for (QWidget* w : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_empty)})
        setTextColour(w, text);
    for (QLabel* l : m_error->findChildren<QLabel*>())
        setTextColour(l, text);
    m_cleanup->setIcon(Icons::icon(u"cleaning_services"_s, text, 24));
    m_markAll->setIcon(Icons::icon(u"done_all"_s, text, 24));
    update();
}

void NotificationsPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(),
               AppTheme::isDark(this) ? QColor(Qt::black) : AppTheme::getBackgroundColor(this));
}

void NotificationsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page is shown again whenever the user returns to it; the stream from the first time is
    // kept, so its signals are connected once.
    if (m_stream)
        return;
    m_stream = m_options.api->notificationsStream(this);
    connect(m_stream, &NotificationsStream::listChanged, this, &NotificationsPage::onList);
    connect(m_stream, &NotificationsStream::failed, this, [this] {
        // Stays set until the next delivered list clears it in onList(), so redraws in between
        // keep the error view.
        m_failed = true;
        redraw();
    });
    redraw();
}

bool NotificationsPage::cacheIsMine() const {
    // The cache belongs to the process's signed-in user; a page of another account keeps none.
    return m_options.deviceCopy && m_options.api->signedInUserId();
}

void NotificationsPage::_loadCachedNotifications() {
    if (!cacheIsMine())
        return;
    const auto cached = OfflineCacheService::loadJson(cacheKey);
    if (!cached || !cached->isArray() || cached->toArray().isEmpty())
        return;
    // Rows are gathered in a local list first, so leaving at a damaged entry keeps the members as
    // they were.
    QList<AppNotification> rows;
    // One moment is read for the whole copy, so that every row is converted against the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonValue& v : cached->toArray()) {
        const auto n = AppNotification::fromCacheMap(v, now);
        if (!n)
            return; // a damaged copy adds nothing
        rows.append(*n);
    }
    // Cached rows count as older ones: joinedRows() puts them after the live list, and the oldest
    // of them becomes the point from which older pages are asked. With cached rows from 10:00 and
    // 08:00, the next page holds rows from before 08:00.
    _olderNotifications = rows;
    _oldestLoadedAt.reset();
    for (const AppNotification& n : std::as_const(_olderNotifications))
        if (!_oldestLoadedAt || n.createdAt < *_oldestLoadedAt)
            _oldestLoadedAt = n.createdAt;
    redraw();
}

void NotificationsPage::onList(const QList<AppNotification>& list) {
    m_failed = false;
    // The delivered list (not the joined one) is what the next visit starts from.
    if (cacheIsMine()) {
        // The lambda holds the list by value, so the conversion does not depend on a reference
        // that is only good during this signal. An empty list is stored too, and
        // _loadCachedNotifications() then treats it as no copy.
        const auto copy = [list] {
            QJsonArray out;
            for (const AppNotification& n : list)
                out.append(n.toCacheMap());
            return QJsonValue(out);
        };
        spawn(OfflineCacheService::saveJsonAside(cacheKey, copy), u"notifications copy"_s);
    }
    redraw();
}

// Rows are not sorted here: the live ones come first, then the older ones, each part in its own
// order.
QList<AppNotification> NotificationsPage::joinedRows() const {
    QList<AppNotification> joined;
    QSet<QString> seen;
    const QList<AppNotification> live = m_stream ? m_stream->latest() : QList<AppNotification>();
    // The live part goes first so that it wins when an id is in both: a row cached as unread but
    // read since then appears as read. The set also drops overlaps between the cached rows and the
    // pages fetched later.
    for (const QList<AppNotification>* part : {&live, &_olderNotifications})
        for (const AppNotification& n : *part)
            if (!seen.contains(n.id)) {
                seen.insert(n.id);
                joined.append(n);
            }
    const auto me = m_options.api->signedInUserId();
    QList<AppNotification> out;
    for (const AppNotification& n : std::as_const(joined)) {
        if (!NotificationFeed::shownTypes().contains(n.type))
            continue;
        // What users did themselves is hidden, except login alerts, which are kept even though the
        // sender is the user. Signed out there is no id to compare, and this test is skipped.
        if (me && n.senderId == *me && n.type != u"login_alert")
            continue;
        // A row for which no title can be made would show as a blank entry.
        if (NotificationTexts::_titleFor(n).trimmed().isEmpty())
            continue;
        if (_unreadOnly && n.read)
            continue;
        out.append(n);
    }
    return out;
}

void NotificationsPage::redraw() {
    // Before the first delivery there is nothing live to join, so cached rows wait as well: the
    // view is the skeletons, or the error if the stream has failed. Both early exits leave m_rows
    // as it was, and each path emits listShown().
    if (!m_stream || !m_stream->hasDelivered()) {
        m_body->setCurrentIndex(m_failed ? 1 : 0);
        Q_EMIT listShown();
        return;
    }
    if (m_failed) {
        m_body->setCurrentIndex(1);
        Q_EMIT listShown();
        return;
    }
    m_rows = joinedRows();
    if (m_rows.isEmpty()) {
        m_body->setCurrentIndex(2);
    } else {
        // The offset is read before the reset and put back after it, so the reader keeps their
        // place when a new list arrives.
        const int offset = m_list->scrollOffset();
        m_list->reset();
        m_list->setScrollOffset(offset);
        m_body->setCurrentIndex(3);
    }
    Q_EMIT listShown();
}

QWidget* NotificationsPage::buildRow(int index) {
    // The index just past the rows is the footer. It is built as a spinner or as a button
    // depending on whether a load is running at that moment, so it has to be built again when that
    // changes.
    if (index >= m_rows.size()) {
        auto* footer = new QWidget;
        footer->setObjectName(u"notifications_footer"_s);
        auto* l = new QHBoxLayout(footer);
        l->setContentsMargins(0, 8, 0, 16);
        if (m_older.isRunning()) {
            l->addWidget(new LoadingSpinner(20), 0, Qt::AlignCenter);
        } else {
            auto* older = new QPushButton(u"عرض الأقدم"_s, footer);
            older->setObjectName(u"notifications_older"_s);
            older->setFlat(true);
            connect(older, &QPushButton::clicked, this,
                    [this] { spawn(_loadOlderNotifications(), u"older notifications"_s); });
            l->addWidget(older, 0, Qt::AlignCenter);
        }
        return footer;
    }
    auto* row = new NotificationRow(m_rows.at(index));
    connect(row, &NotificationRow::tapped, this,
            [this](const AppNotification& n) { spawn(tap(n), u"notification tap"_s); });
    // The new state is the opposite of the one in the row that was drawn. Nothing is changed
    // locally; the row looks different once a list with the new state is delivered.
    connect(row, &NotificationRow::swiped, this, [this](const AppNotification& n) {
        spawn(m_options.api->setNotificationRead(n.id, !n.read), u"toggle read"_s);
    });
    return row;
}

// The row is taken by value because the coroutine outlives the signal that passed it. Marking
// comes first and its failures are only logged by the interface, so the row still opens; a row
// already read makes no request.
QCoro::Task<> NotificationsPage::tap(AppNotification row) {
    QPointer self{this};
    if (!row.read)
        co_await m_options.api->markNotificationRead(row.id);
    if (!self)
        co_return;
    spawn(m_router->_handleTap(row), u"notification route"_s);
}

QCoro::Task<> NotificationsPage::_loadOlderNotifications() {
    // The lambda is not a coroutine itself: it returns the member's task, whose frame holds the
    // page pointer, so nothing depends on the closure living on through the wait.
    auto load = [this] { return loadOlderPage(); };
    co_await m_older.run(std::move(load));
}

QCoro::Task<> NotificationsPage::loadOlderPage() {
    QPointer self{this};
    // Has the footer, at the index just past the rows, built again while the load is running,
    // which turns the button into the spinner.
    m_list->rowsChanged(int(m_rows.size()));
    // With no cached or older rows yet, the page starts from now and may repeat live rows;
    // joinedRows() drops those by id.
    const QDateTime anchor = _oldestLoadedAt.value_or(QDateTime::currentDateTimeUtc());
    QList<AppNotification> page;
    try {
        page = co_await m_options.api->fetchOlderNotifications(anchor);
    } catch (const std::exception&) {
        // A failed read is handled like an empty page: the anchor stays, so the next press asks
        // for the same rows again.
        page.clear();
    }
    if (!self)
        co_return;
    if (!page.isEmpty()) {
        _olderNotifications.append(page);
        // The anchor only moves back in time: if it was 08:00 and the page reaches 06:10, the next
        // request starts from 06:10.
        for (const AppNotification& n : std::as_const(_olderNotifications))
            if (!_oldestLoadedAt || n.createdAt < *_oldestLoadedAt)
                _oldestLoadedAt = n.createdAt;
    }
    // The footer turns back into the button once this run has ended.
    QTimer::singleShot(0, this, [this] { redraw(); });
}

// The stream and the copy on the device are left alone. With the anchor gone, the next older page
// is counted from now again.
void NotificationsPage::refreshList() {
    _olderNotifications.clear();
    _oldestLoadedAt.reset();
    redraw();
}

void NotificationsPage::setUnreadOnly(bool unreadOnly) {
    _unreadOnly = unreadOnly;
    // A click has already toggled the chip by itself, so pressing the selected one would leave
    // neither selected. Setting both puts that right, and setChecked() does not emit clicked, so
    // this does not call itself.
    m_all->setChecked(!unreadOnly);
    m_unread->setChecked(unreadOnly);
    redraw();
}

QCoro::Task<> NotificationsPage::cleanDuplicates() {
    QPointer self{this};
    co_await m_options.api->cleanupDuplicateNotifications();
    if (!self)
        co_return;
    showOutcome(this, u"تم تنظيف الإشعارات المكررة"_s, OutcomeColour::success);
}

// On failure the coroutine ends without a message, so the notice appears only after the update has
// succeeded.
QCoro::Task<> NotificationsPage::markAllRead() {
    QPointer self{this};
    try {
        co_await m_options.api->markAllNotificationsRead();
    } catch (const std::exception&) {
        co_return;
    }
    if (!self)
        co_return;
    showOutcome(this, u"تم تعليم جميع الإشعارات كمقروءة"_s, OutcomeColour::info);
}

} // namespace halvio
