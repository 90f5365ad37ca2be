/*
 * Drives a real HomePage through public calls and simulated clicks, then reads back the page
 * shown, the highlighted top tab and the stored section index. These three values can differ, and
 * most checks pin down when they do. Width chooses between the narrow and the desktop layout, so
 * each test sets a size first wherever the layout matters. Every test function builds its own
 * HomePage, so no selection carries over from one row to the next.
 */
#include "app/pages/home_page.h"
#include "app/widgets/home_sidebar.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using halvio::HomePage;

class HomeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutsSwitchAtThreshold_data();
    void layoutsSwitchAtThreshold();
    void tabSelectionMovesPages_data();
    void tabSelectionMovesPages();
    void sidebarKeepsTopTab();
    void swipeFollowsOrder();
    void badges_data();
    void badges();
    void layoutSwitchKeepsSelection();
};

void HomeTest::layoutsSwitchAtThreshold_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("desktop");
    // 1099 and 1100 sit on either side of the switch, so moving the threshold by one pixel fails a
    // row.
    QTest::newRow("900") << 900 << false;
    QTest::newRow("1099") << 1099 << false;
    QTest::newRow("1100") << 1100 << true;
    QTest::newRow("1400") << 1400 << true;
}

void HomeTest::layoutsSwitchAtThreshold() {
    QFETCH(int, width);
    QFETCH(bool, desktop);
    HomePage home;
    home.setLayoutDirection(Qt::RightToLeft);
    home.resize(width, 800);
    home.show();
    // Visibility and geometry are read below, so the window has to be exposed and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QCOMPARE(home.isDesktopLayout(), desktop);
    auto* sidebar = home.findChild<halvio::HomeSidebar*>();
    QVERIFY(sidebar);
    QCOMPARE(sidebar->isVisible(), desktop);
    QCOMPARE(home.findChild<QWidget*>(u"account_panel"_s)->isVisible(), desktop);
    // On start the home tab is highlighted and page 0 shows.
    QCOMPARE(home.shownPage(), 0);
    QVERIFY(home.findChild<QToolButton*>(u"home_tab_home"_s)->isChecked());
    // These geometry checks rely on the right-to-left direction set above: at width 1400 the
    // sidebar must start beyond x = 700.
    if (desktop) {
        // Sidebar on the right (reading side), account panel on the left.
        QVERIFY(sidebar->geometry().left() > home.width() / 2);
        QCOMPARE(sidebar->width(), HomePage::kSidebarWidth);
        QVERIFY(home.pageSlot(0)->width() <= HomePage::kCentreMaxWidth);
    }
    if (width == 900 || width == 1400)
        halvio::test::saveScreenshot(&home, u"home_"_s + QString::number(width));
}

// Page, section index and top tab are separate columns because they diverge: tab 4 shows page 0
// but stores 4 in both indexes, while search shows page 15 and sets the section index to -1.
void HomeTest::tabSelectionMovesPages_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("currentIndex");
    QTest::addColumn<int>("topTab");
    QTest::addColumn<bool>("chat");
    QTest::newRow("video") << 1 << 1 << 1 << 1 << false;
    QTest::newRow("feed tab shows page 0") << 4 << 0 << 4 << 4 << false;
    QTest::newRow("13 shows page 0") << 13 << 0 << 13 << 13 << false;
    QTest::newRow("search") << 15 << 15 << -1 << 15 << false;
    QTest::newRow("chat") << 16 << 16 << -1 << 16 << true;
    QTest::newRow("follow requests") << 17 << 17 << -1 << 17 << false;
    // A section chosen from the top bar keeps the old section index.
    QTest::newRow("section 7") << 7 << 7 << 1 << 7 << false;
    QTest::newRow("out of range") << 42 << 0 << 42 << 42 << false;
}

// The section index of 1 expected for section 7 is the value left by the first
// handleTabSelection(1) call, so changing that call changes the row.
void HomeTest::tabSelectionMovesPages() {
    QFETCH(int, tab);
    QFETCH(int, page);
    QFETCH(int, currentIndex);
    QFETCH(int, topTab);
    QFETCH(bool, chat);
    HomePage home;
    home.resize(900, 700);
    home.show();
    home.handleTabSelection(1); // leave page 0 first so a home re-tap cannot mask a fault
    home.handleTabSelection(tab);
    QCOMPARE(home.shownPage(), page);
    QCOMPARE(home.topTabIndex(), topTab);
    QCOMPARE(home.currentIndex(), currentIndex);
    QCOMPARE(home.isChatActive(), chat);
}

void HomeTest::sidebarKeepsTopTab() {
    HomePage home;
    home.resize(1400, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    home.handleTabSelection(1);
    // Sidebar entries can be clicked only in the desktop layout, hence the width of 1400.
    auto* entry = halvio::test::findByName(&home, u"home_sidebar_entry_9"_s);
    QVERIFY(entry);
    halvio::test::click(entry);
    QCOMPARE(home.currentIndex(), 9);
    QCOMPARE(home.topTabIndex(), 1);
    QCOMPARE(home.shownPage(), 9);
    QVERIFY(home.findChild<QToolButton*>(u"home_tab_vedio"_s)->isChecked());
    // Entry 3 also moves the top tab, unlike entry 9, which left it on 1.
    halvio::test::click(halvio::test::findByName(&home, u"home_sidebar_entry_3"_s));
    QCOMPARE(home.shownPage(), 3);
    QCOMPARE(home.topTabIndex(), 3);
    // Notifications take the desktop centre.
    home.openNotifications();
    // Page 13 itself is shown here, whereas handleTabSelection(13) in the narrow layout shows page
    // 0.
    QCOMPARE(home.shownPage(), 13);
    QCOMPARE(home.currentIndex(), -1);
}

void HomeTest::swipeFollowsOrder() {
    HomePage home;
    home.resize(900, 700);
    home.show();
    // Starting from page 0, four swipes walk 1, 16, 13, 17; the fifth finds no next page and stays
    // on 17.
    const int expected[] = {1, 16, 13, 17, 17};
    for (int want : expected) {
        home.swipeUpdate(-5);
        home.swipeEnd(-1);
        QCOMPARE(home.shownPage(), want);
    }
    home.handleTabSelection(0);
    home.swipeUpdate(5); // backwards from 0: nothing
    home.swipeEnd(0);
    QCOMPARE(home.shownPage(), 0);
    home.handleTabSelection(15);
    home.swipeUpdate(-5); // search is not in the swipe order
    home.swipeEnd(-1);
    QCOMPARE(home.shownPage(), 15);
    // A cancelled drag restores the highlight of the page still shown.
    home.handleTabSelection(1);
    // The update moves only the highlight, here from 1 to 16; the page changes when swipeEnd
    // commits the drag.
    home.swipeUpdate(-5);
    QCOMPARE(home.topTabIndex(), 16);
    home.swipeCancel();
    QCOMPARE(home.topTabIndex(), 1);
    QCOMPARE(home.shownPage(), 1);
}

void HomeTest::badges_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("99") << 99 << u"99"_s;
    QTest::newRow("100") << 100 << u"99+"_s;
}

void HomeTest::badges() {
    QFETCH(int, count);
    QFETCH(QString, text);
    HomePage home;
    home.show();
    home.setBadgeCounts(count, count, count);
    for (const auto& name :
         {u"home_badge_chat"_s, u"home_badge_vedio"_s, u"home_badge_notifications"_s}) {
        auto* badge = home.findChild<QLabel*>(name);
        QVERIFY(badge);
        // isVisible() is true only when the parents are shown too, so home.show() must come before
        // this check.
        QCOMPARE(badge->isVisible(), count > 0);
        if (count > 0)
            QCOMPARE(badge->text(), text);
    }
    if (count > 0) {
        home.handleTabSelection(1); // the video badge clears at once
        QVERIFY(!home.findChild<QLabel*>(u"home_badge_vedio"_s)->isVisible());
        // Opening the video tab leaves the chat count alone, and the count stays a plain number:
        // 100, not the badge text 99+.
        QCOMPARE(home.unreadChats(), count);
    }
}

void HomeTest::layoutSwitchKeepsSelection() {
    HomePage home;
    home.resize(1400, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    halvio::test::click(halvio::test::findByName(&home, u"home_sidebar_entry_11"_s));
    home.resize(900, 800);
    // The layout may change after resize() returns, so the test polls for up to two seconds before
    // it checks the selection.
    QTRY_VERIFY_WITH_TIMEOUT(!home.isDesktopLayout(), 2000);
    QCOMPARE(home.shownPage(), 11);
    QCOMPARE(home.currentIndex(), 11);
    home.resize(1400, 800);
    QTRY_VERIFY_WITH_TIMEOUT(home.isDesktopLayout(), 2000);
    QCOMPARE(home.shownPage(), 11);
}

QTEST_MAIN(HomeTest)
#include "test_home.moc"
