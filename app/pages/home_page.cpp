/*
 * Lays out the home screen and keeps its selection: a top bar with tabs and badges, a stack of
 * page slots, and on wide windows a sidebar and an account panel. Clicks and swipes change two
 * indexes (m_currentIndex for the sidebar, m_topTabIndex for the top tabs) and three flags for
 * search, chat and notifications, then call refresh(), which redraws the buttons from them. In the
 * narrow layout the handlers move the stack themselves; in the desktop layout refresh() derives
 * the page from the state through centrePage().
 */
#include "app/pages/home_page.h"

#include "app/widgets/home_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kTopBarHeight = 120;
constexpr int kTabSlotWidth = 84;

QToolButton* makeButton(QWidget* parent, const QString& name, const QString& text,
                        const QString& tip = {}) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // A click toggles a checkable button by itself; the refresh() that follows a selection sets
    // the mark back to the real state.
    b->setCheckable(true);
    return b;
}
} // namespace

HomePage::HomePage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"home_page"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildTopBar(root);

    // Not put in a layout yet: applyLayout() places it below.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"home_pages"_s);
    // A slot's position in the stack is its page number, so the order must not change. Each slot
    // starts empty, with a layout ready for its page.
    for (int i = 0; i < kPageCount; ++i) {
        auto* slot = new QWidget(m_pages);
        slot->setObjectName(u"home_slot_"_s + QString::number(i));
        auto* l = new QVBoxLayout(slot);
        l->setContentsMargins(0, 0, 0, 0);
        m_pages->addWidget(slot);
    }

    m_sidebar = new HomeSidebar(this);
    m_sidebar->setFixedWidth(kSidebarWidth);
    connect(m_sidebar, &HomeSidebar::indexSelected, this,
            [this](int index) { handleTabSelection(index, true); });

    m_accountPanel = new QWidget(this);
    m_accountPanel->setObjectName(u"account_panel"_s);
    m_accountPanel->setFixedWidth(kAccountPanelWidth);

    m_centre = new QWidget(this);
    m_centre->setObjectName(u"home_centre"_s);
    auto* centreLayout = new QHBoxLayout(m_centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);

    m_body = new QHBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // Reading order is right to left: the first widget sits on the right.
    m_body->addWidget(m_sidebar, 0, Qt::AlignTop);
    m_body->addWidget(m_centre, 1);
    m_body->addWidget(m_accountPanel);
    root->addLayout(m_body, 1);

    // Must come before refresh(), which reads m_desktop. resizeEvent() chooses again once the real
    // width is known.
    applyLayout(width() >= kDesktopWidth);
    refresh();
}

HomePage::~HomePage() = default;

void HomePage::buildTopBar(QVBoxLayout* root) {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"home_top_bar"_s);
    bar->setFixedHeight(kTopBarHeight);
    auto* col = new QVBoxLayout(bar);
    col->setContentsMargins(8, 4, 8, 0);
    col->setSpacing(0);

    auto* row = new QHBoxLayout;
    m_searchButton = makeButton(bar, u"home_search"_s, u"بحث"_s, u"بحث"_s);
    connect(m_searchButton, &QToolButton::clicked, this, [this] { handleTabSelection(15); });
    auto* tv = makeButton(bar, u"home_live_tv"_s, u"TV"_s);
    // This button only emits a signal and selects no page, so it has no checked state to keep.
    tv->setCheckable(false);
    connect(tv, &QToolButton::clicked, this, &HomePage::liveTvRequested);
    auto* mark = new QLabel(u"Halvio"_s, bar);
    mark->setObjectName(u"home_wordmark"_s);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(u"color:#e53935;font-size:28px;font-weight:900;letter-spacing:3px;"_s);
    auto* menu = makeButton(bar, u"home_main_menu"_s, u"☰"_s, u"القائمة الرئيسية"_s);
    menu->setCheckable(false);
    connect(menu, &QToolButton::clicked, this, &HomePage::mainMenuRequested);
    row->addWidget(m_searchButton);
    row->addWidget(tv);
    row->addWidget(mark, 1);
    row->addWidget(menu);
    col->addLayout(row);

    auto* divider = new QFrame(bar);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    col->addWidget(divider);

    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    const QString names[] = {u"home"_s, u"vedio"_s, u"chat"_s, u"notifications"_s,
                             u"follow_requests"_s};
    const QString texts[] = {u"⌂"_s, u"▶"_s, u"✉"_s, u"🔔"_s, u"👤"_s};
    for (int i = 0; i < 5; ++i) {
        auto* slot = new QWidget(bar);
        slot->setFixedSize(kTabSlotWidth, 56);
        auto* tab = makeButton(slot, u"home_tab_"_s + names[i], texts[i]);
        // Placed by hand, as the slot has no layout: 20 + 44 + 20 fills the slot's width of 84,
        // which centres the button.
        tab->setGeometry(20, 10, 44, 36);
        m_tabs[i] = tab;
        // Tabs 1 to 3 get the badges 0 to 2: videos, chat, notifications. refresh() lists its
        // counts in the same order.
        if (i >= 1 && i <= 3) {
            auto* badge = new QLabel(slot);
            badge->setObjectName(u"home_badge_"_s + names[i]);
            badge->setAlignment(Qt::AlignCenter);
            badge->setMinimumSize(18, 18);
            badge->setStyleSheet(u"background:#e53935;color:white;font-weight:bold;"
                                 u"font-size:10px;border-radius:9px;padding:2px 6px;"_s);
            // Overlaps the tab's upper right corner, since the tab ends at x = 64. Created after
            // the tab, the badge is drawn on top of it.
            badge->move(50, 2);
            badge->hide();
            m_badges[i - 1] = badge;
        }
        strip->addWidget(slot);
    }
    strip->addStretch(1);
    // A tab's position is not its page number: the third opens page 16 and the fifth page 17.
    // Notifications need openNotifications(), because toPageIndex() would turn 13 into 0.
    connect(m_tabs[0], &QToolButton::clicked, this, [this] { handleTabSelection(0); });
    connect(m_tabs[1], &QToolButton::clicked, this, [this] { handleTabSelection(1); });
    connect(m_tabs[2], &QToolButton::clicked, this, [this] { handleTabSelection(16); });
    connect(m_tabs[3], &QToolButton::clicked, this, [this] { openNotifications(); });
    connect(m_tabs[4], &QToolButton::clicked, this, [this] { handleTabSelection(17); });
    col->addLayout(strip);
    root->addWidget(bar);
}

QWidget* HomePage::pageSlot(int index) const {
    return index >= 0 && index < kPageCount ? m_pages->widget(index) : nullptr;
}

// Gives the page for a tab number. Numbers outside 0 to 17, and 4, 13 and 14, lead to the home
// page: 16 stays 16, 14 becomes 0.
int HomePage::toPageIndex(int tab) {
    if (tab < 0 || tab > 17 || tab == 4 || tab == 13 || tab == 14)
        return 0;
    return tab;
}

// Finds the neighbour of a page in kSwipeOrder. There is none for a page that is not in the list
// or past either end, so a swipe does not wrap round.
std::optional<int> HomePage::nextAllowedPage(int current, bool forward) {
    const auto it = std::find(kSwipeOrder.begin(), kSwipeOrder.end(), current);
    if (it == kSwipeOrder.end())
        return std::nullopt;
    const auto pos = it - kSwipeOrder.begin();
    // The position is signed, so stepping back from the first entry gives -1 and is caught below.
    const auto next = forward ? pos + 1 : pos - 1;
    if (next < 0 || next >= static_cast<long>(kSwipeOrder.size()))
        return std::nullopt;
    return kSwipeOrder[static_cast<size_t>(next)];
}

// At most one flag is set afterwards. A page without a flag, or -1, clears all three.
void HomePage::setFlagsFromPage(int page) {
    m_isSearchActive = page == 15;
    m_isChatActive = page == 16;
    m_isNotificationsActive = page == 13;
}

void HomePage::jumpTo(int page) {
    // Only the narrow layout has a page view; the desktop centre follows the selection.
    if (!m_desktop)
        m_pages->setCurrentIndex(page);
}

void HomePage::handleTabSelection(int tab, bool fromBottom) {
    // Tabs 6 to 12 change only one of the two indexes, so they take their own path.
    if (tab >= 6 && tab <= 12) {
        navigateToExtraSection(tab, fromBottom);
        return;
    }
    const int page = toPageIndex(tab);
    if (fromBottom) {
        m_currentIndex = tab;
        m_topTabIndex = tab;
        setFlagsFromPage(page);
    } else {
        const int old = m_currentIndex;
        m_topTabIndex = tab;
        // Pages above 12 have no sidebar entry: tab 16 chosen in the top bar leaves -1 here and 16
        // in m_topTabIndex, with the chat flag set.
        m_currentIndex = page <= 12 ? tab : -1;
        setFlagsFromPage(page);
        if (tab == 0 && old == 0) {
            // Home tapped again: the feed page would scroll to its top and reload here.
            refresh();
            return;
        }
    }
    // Opening the videos page counts them as seen; done before refresh() so that the badge
    // disappears at once.
    if (page == 1)
        m_newVideos = 0;
    jumpTo(page);
    refresh();
}

void HomePage::navigateToExtraSection(int index, bool fromBottom) {
    if (fromBottom)
        m_currentIndex = index;
    else
        m_topTabIndex = index;
    setFlagsFromPage(-1);
    jumpTo(index);
    refresh();
}

void HomePage::openNotifications() {
    // Moves the stack in the narrow layout; on the desktop the flag set below makes centrePage()
    // return 13.
    jumpTo(13);
    m_isSearchActive = false;
    m_isChatActive = false;
    m_isNotificationsActive = true;
    // With -1 in both indexes neither the home nor the video tab stays checked, and the sidebar
    // gets no selected entry.
    m_topTabIndex = -1;
    m_currentIndex = -1;
    refresh();
}

// Shows a page as selected while a swipe is still going on. In the narrow layout the stack itself
// does not move until swipeEnd().
void HomePage::previewSetActiveFlags(int page) {
    setFlagsFromPage(page);
    if (page >= 0 && page <= 12) {
        m_currentIndex = page;
        m_topTabIndex = page;
    } else {
        m_currentIndex = -1;
        m_topTabIndex = page;
    }
    refresh();
}

// Takes over a page the stack already shows, so it updates the selection without moving the narrow
// stack. A number outside 0 to 17 is treated as home.
void HomePage::onPageChanged(int page) {
    if (page < 0 || page > 17) {
        page = 0;
    }
    setFlagsFromPage(page);
    if (page <= 12) {
        m_currentIndex = page;
        m_topTabIndex = page;
    } else {
        m_currentIndex = -1;
        m_topTabIndex = page;
    }
    refresh();
}

void HomePage::swipeUpdate(double dx) {
    if (dx == 0)
        return;
    // Measured from the page on display, not from the previewed one, so a long drag still moves a
    // single step. The desktop layout counts from page 0.
    const int current = m_desktop ? 0 : m_pages->currentIndex();
    const auto next = nextAllowedPage(current, dx < 0);
    // Further updates in the same direction change nothing; turning back past the start previews
    // the other neighbour instead.
    if (next && next != m_pendingSwipePage) {
        m_pendingSwipePage = next;
        previewSetActiveFlags(*next);
    }
}

void HomePage::swipeEnd(double velocityX) {
    std::optional<int> target;
    // A previewed page wins over the velocity, which decides only when no update came before the
    // end.
    if (m_pendingSwipePage) {
        target = m_pendingSwipePage;
        // Cleared in either layout, so the next swipe starts without an old target.
        m_pendingSwipePage.reset();
    } else {
        const int current = m_desktop ? 0 : m_pages->currentIndex();
        target = nextAllowedPage(current, velocityX < 0);
    }
    if (target && !m_desktop) {
        m_pages->setCurrentIndex(*target);
        onPageChanged(*target);
    }
}

// Drops the preview and takes the selection back from the page still on display.
void HomePage::swipeCancel() {
    m_pendingSwipePage.reset();
    onPageChanged(m_desktop ? 0 : m_pages->currentIndex());
}

// The flags are asked first, because selecting one of their pages in the top bar leaves
// m_currentIndex at -1, which would otherwise lead to page 0.
int HomePage::centrePage() const {
    if (m_isNotificationsActive)
        return 13;
    if (m_isSearchActive)
        return 15;
    if (m_isChatActive)
        return 16;
    return toPageIndex(m_currentIndex < 0 ? 0 : m_currentIndex);
}

int HomePage::shownPage() const {
    return m_pages->currentIndex();
}

QString HomePage::badgeText(int count) {
    if (count <= 0)
        return {};
    // 99 is written as "99" and 100 as "99+"; zero or less gives an empty text above.
    return count > 99 ? u"99+"_s : QString::number(count);
}

void HomePage::setBadgeCounts(int unreadNotifications, int unreadChats, int newVideos) {
    m_unreadNotifications = unreadNotifications;
    m_unreadChats = unreadChats;
    m_newVideos = newVideos;
    refresh();
}

void HomePage::applyLayout(bool desktop) {
    // The first call must go through even when the wanted layout equals the initial m_desktop, as
    // the stack has no place until then.
    if (m_layoutChosen && desktop == m_desktop)
        return;
    m_layoutChosen = true;
    m_desktop = desktop;
    m_sidebar->setVisible(desktop);
    m_accountPanel->setVisible(desktop);
    // The cast relies on the constructor having given m_centre a QHBoxLayout.
    auto* centreLayout = static_cast<QHBoxLayout*>(m_centre->layout());
    if (desktop) {
        m_body->removeWidget(m_pages);
        m_pages->setMaximumWidth(kCentreMaxWidth);
        centreLayout->addWidget(m_pages, 1, Qt::AlignHCenter);
    } else {
        centreLayout->removeWidget(m_pages);
        // Lifts the width limit the desktop layout set, so the pages fill the narrow window.
        m_pages->setMaximumWidth(QWIDGETSIZE_MAX);
        centreLayout->addWidget(m_pages, 1);
        // The page view shows the selected page again after the desktop centre had it.
        m_pages->setCurrentIndex(centrePage());
    }
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Goes by the width in the event; the layout is rebuilt only when kDesktopWidth is crossed,
    // while refresh() runs at every resize.
    applyLayout(event->size().width() >= kDesktopWidth);
    refresh();
}

void HomePage::refresh() {
    if (m_desktop)
        m_pages->setCurrentIndex(centrePage());
    m_tabs[0]->setChecked(m_topTabIndex == 0);
    m_tabs[1]->setChecked(m_topTabIndex == 1);
    m_tabs[2]->setChecked(m_isChatActive);
    m_tabs[3]->setChecked(m_isNotificationsActive);
    // Never shown as selected, so the mark its own click sets is taken off again.
    m_tabs[4]->setChecked(false);
    m_searchButton->setChecked(m_isSearchActive);
    m_sidebar->setCurrentIndex(m_currentIndex);
    const int counts[] = {m_newVideos, m_unreadChats, m_unreadNotifications};
    for (int i = 0; i < 3; ++i) {
        m_badges[i]->setText(badgeText(counts[i]));
        m_badges[i]->setVisible(counts[i] > 0);
        // The badge is in no layout, so it must be resized by hand for a longer text such as "99+"
        // to fit.
        m_badges[i]->adjustSize();
    }
    // Emitted at every refresh, even when the selection is the same. A directly connected slot
    // that selects a page would enter refresh() again.
    Q_EMIT selectionChanged();
}

} // namespace halvio
