/*
 * Drives the home shell, `HomePage`, and the services around it as Qt Test cases. The first group
 * builds the shell on the process root or on fake count sources, clicks or calls into it, and
 * reads back the shown page, the highlighted tab, the badges and the call counts. The
 * single-instance and program cases use real local sockets and, when a host program is named in
 * the environment, real child processes. The last group writes rows through a backend harness and
 * compares what the services and the badges report. Process-wide state (the one client, the deep
 * link service, the theme notifier) outlives a single case, so cases set it up or put it back
 * themselves.
 */
#include "app/accounts/accounts_api.h"
#include "app/accounts/login_page.h"
#include "app/badges/local_awards_store.h"
#include "app/core/active_svg_icon.h"
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/home/app_services.h"
#include "app/home/deep_link_service.h"
#include "app/home/desktop_sidebar.h"
#include "app/home/home_api.h"
#include "app/home/home_counters.h"
#include "app/home/home_page.h"
#include "app/home/home_slot.h"
#include "app/home/single_instance.h"
#include "app/main_menu/main_menu_api.h"
#include "app/main_menu/main_menu_page.h"
#include "app/media/upload_tracker.h"
#include "app/notifications/notifications_api.h"
#include "app/presence/presence_service.h"
#include "app/publishing/publishing_context.h"
#include "app/settings/messages_service.h"
#include "app/share/share_services.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/sound_service.h"
#include "app/social_graph/users_page.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_backend.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QUuid>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using halvio::HomePage;

// Qt Test runs `initTestCase` first and then the private slots in declaration order, calling
// `X_data` before `X` and running `X` once per row. The order therefore matters for whatever a
// case leaves behind in the process.
class HomeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void layoutsSwitchAtThreshold_data();
    void layoutsSwitchAtThreshold();
    void tabSelectionMovesPages_data();
    void tabSelectionMovesPages();
    void sidebarKeepsTopTab();
    void notesFillTheirSlot();
    void tabsWithoutAScreenSayNotAvailable_data();
    void tabsWithoutAScreenSayNotAvailable();
    void swipeFollowsOrder();
    void badges_data();
    void badges();
    void layoutSwitchKeepsSelection();

    void countsSinceIsUtc_data();
    void countsSinceIsUtc();
    void timersStopWithTheShell_data();
    void timersStopWithTheShell();
    void countsRestWhileTheShellIsCovered();
    void failedReloadKeepsOrHidesBadge();
    void notificationSound_data();
    void notificationSound();

    void classifyLinks_data();
    void classifyLinks();
    void linkFromArguments();
    void linksReachTheShell();
    void linkWaitsForTheNextShell();
    void invitationHandledOnce();

    void singleInstanceHandOver();
    void singleInstanceReplacesStaleSocket();
    void singleInstanceSocketIsTheUsersAlone_data();
    void singleInstanceSocketIsTheUsersAlone();
    void secondStartOfTheProgramHandsOver();
    void programReportsItsFirstPaintedPage();

    void activeIconForms_data();
    void activeIconForms();
    void sidebarProfileEntry();
    void mainMenuOpensOnTheNavigator();
    void commentBadgesOpenTheBadgesSheet();
    void desktopLogout_data();
    void desktopLogout();

    void badgesShowBackendCounts();
    void shellGoneWhileItsLoadsRun();
    void rootsShareNoPerUserObjects();
    void eachRootActsForItsOwnSession();
    void usersDirectoryFillsTheCentre_data();
    void usersDirectoryFillsTheCentre();

    // Last: these leave the application's style sheet set.
    void panelsFollowTheTheme_data();
    void panelsFollowTheTheme();
};

namespace {

// Fake count sources that record how often each one ran.
struct CountingLoaders {
    // Shared by the copies of this struct and by the closures it hands out, so a test can still
    // read the tallies after the shell and its loaders are destroyed.
    std::shared_ptr<std::array<int, 3>> calls = std::make_shared<std::array<int, 3>>();
    // Index 0 is notifications, 1 is unread chats and 2 is new videos. With {3, 2, 1} the shell
    // reports 3 notifications, 2 chats and 1 video.
    std::array<int, 3> values{0, 0, 0};
    // At zero the coroutine does not suspend, so its result is ready as soon as the call returns.
    // A positive delay leaves loads in flight while the test carries on.
    std::chrono::milliseconds delay{0};
    // Makes the loaders throw instead of returning their value. The call is still counted.
    bool fail = false;

    // The coroutine takes copies: the counters may drop their loaders while a load sleeps.
    static QCoro::Task<int> load(std::shared_ptr<std::array<int, 3>> calls, int i, int value,
                                 std::chrono::milliseconds delay, bool fail) {
        // Counted before the sleep and the throw, so a load is on the tally from the moment it
        // starts. One that finishes later adds nothing more.
        ++(*calls)[i];
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (fail)
            throw std::runtime_error("backend down");
        co_return value;
    }

    // Builds three loaders from the values, delay and failure flag as they stand now. Changing
    // those fields afterwards does not reach loaders already handed out, so tests fill in the
    // struct before calling `fakeServices`.
    halvio::HomeCounters::Loaders loaders() const {
        auto make = [this](int i) {
            // Each capture is a copy made here, not a use of `this`, so the returned closures do
            // not depend on the `CountingLoaders` object living on.
            return [calls = calls, value = values[i], delay = delay, fail = fail, i] {
                return load(calls, i, value, delay, fail);
            };
        };
        return {make(0), make(1), make(2)};
    }
};

// Services for a shell that needs no backend: fake counts and a fixed session state. Presence,
// sign-out, sign-in links and invitations are left at their defaults, and a test that needs one
// assigns it before building the shell. With the default period of 30 s, timed reloads do not come
// round in a case that ends within seconds.
HomePage::Services fakeServices(const CountingLoaders& counts, bool signedIn,
                                std::chrono::milliseconds period = 30s) {
    HomePage::Services s;
    s.counters.loaders = counts.loaders();
    s.counters.signedIn = signedIn;
    s.counters.period = period;
    // Separate from `counters.signedIn`, which governs the timers. `invitationHandledOnce`
    // replaces this function alone to act as a signed-out shell.
    s.hasSession = [signedIn] { return signedIn; };
    return s;
}

// Gives an empty string when no snack bar is showing, so a polling comparison can call it before
// the bar has appeared.
QString snackText(QWidget* w) {
    auto* bar = halvio::currentSnackBar(w);
    return bar ? bar->text() : QString();
}

// The program started in folders of its own under `dir`, offscreen: its own single-instance
// socket, settings and data.
QProcessEnvironment hostEnvironment(const QTemporaryDir& dir) {
    // Starts from the current environment so the child keeps things such as library paths, and
    // then redirects the folders that would otherwise be the user's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"run"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
    env.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"cache"_s));
    // The offscreen platform lets the program open windows on a machine without a display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QDir().mkpath(dir.filePath(u"run"_s));
    // The XDG runtime folder is meant to belong to its user alone, so the folder gets owner rights
    // and nothing for group or others, whatever the umask was when it was created.
    QFile::setPermissions(dir.filePath(u"run"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return env;
}

} // namespace

// Prepares process-wide state before any shell exists. Without a backend it returns successfully,
// so the cases on fake or offline services still run. The backend cases check their own harness
// and stop there.
void HomeTest::initTestCase() {
    // Sends the standard paths to test locations, so settings written here stay out of the user's
    // real ones.
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    // The process's one client, on the fixture's backend when there is one; before anything
    // else can make one on the default address.
    const auto backend = halvio::test::testBackend();
    if (!backend.valid())
        return;
    halvio::BackendSettings settings;
    settings.url = backend.url;
    settings.anonKey = backend.anonKey;
    settings.local = true;
    const auto started = halvio::test::await(halvio::SupabaseService::initializeClient(settings));
    // A failure in `initTestCase` makes Qt Test skip the remaining test functions, so a client
    // that cannot start is reported once here rather than by case after case.
    QVERIFY2(started.ok(), qPrintable(started.describe()));
}

// 1099 and 1100 sit on the two sides of the switch. 900 and 1400 check that the choice holds away
// from the edge.
void HomeTest::layoutsSwitchAtThreshold_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("desktop");
    QTest::newRow("900") << 900 << false;
    QTest::newRow("1099") << 1099 << false;
    QTest::newRow("1100") << 1100 << true;
    QTest::newRow("1400") << 1400 << true;
}

// Opens the shell at the given width and checks that the layout flag, the sidebar and the account
// panel agree with each other. `isVisible` is true only for a widget whose ancestors are shown
// too, so the window has to be exposed first.
void HomeTest::layoutsSwitchAtThreshold() {
    QFETCH(int, width);
    QFETCH(bool, desktop);
    HomePage home(halvio::test::processRoot());
    // The mirrored direction is what puts the sidebar on the right and the account panel on the
    // left, which the desktop checks below rely on.
    home.setLayoutDirection(Qt::RightToLeft);
    home.resize(width, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QCOMPARE(home.isDesktopLayout(), desktop);
    auto* sidebar = home.findChild<halvio::DesktopSidebar*>();
    QVERIFY(sidebar);
    QCOMPARE(sidebar->isVisible(), desktop);
    QCOMPARE(home.findChild<QWidget*>(u"account_panel"_s)->isVisible(), desktop);
    // On start the home tab is highlighted and page 0 shows.
    QCOMPARE(home.shownPage(), 0);
    QVERIFY(home.findChild<QToolButton*>(u"home_tab_home"_s)->isChecked());
    if (desktop) {
        // Sidebar on the right (reading side), account panel on the left.
        QVERIFY(sidebar->geometry().left() > home.width() / 2);
        QCOMPARE(sidebar->width(), HomePage::kSidebarWidth);
        QVERIFY(home.pageSlot(0)->width() <= HomePage::kCentreMaxWidth);
    }
    if (width == 900 || width == 1400)
        halvio::test::saveScreenshot(&home, u"home_"_s + QString::number(width));
}

// A tab number leads to three results that need not match. 15, 16 and 17 have their own page but
// no section, so `currentIndex` becomes -1. 4 and 13 keep their number as index and top tab while
// page 0 shows.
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
    // A number without a page falls back to page 0, yet the index and the top tab still store 42.
    // Code that reads them must not assume they name an existing page.
    QTest::newRow("out of range") << 42 << 0 << 42 << 42 << false;
}

// Calls `handleTabSelection` directly at a narrow width and reads the shell's state straight
// afterwards, so the selection has to take effect within the call.
void HomeTest::tabSelectionMovesPages() {
    QFETCH(int, tab);
    QFETCH(int, page);
    QFETCH(int, currentIndex);
    QFETCH(int, topTab);
    QFETCH(bool, chat);
    HomePage home(halvio::test::processRoot());
    home.resize(900, 700);
    home.show();
    // It also sets the section index to 1, and that is the value the "section 7" row expects to
    // find kept.
    home.handleTabSelection(1); // leave page 0 first so a home re-tap cannot mask a fault
    home.handleTabSelection(tab);
    QCOMPARE(home.shownPage(), page);
    QCOMPARE(home.topTabIndex(), topTab);
    QCOMPARE(home.currentIndex(), currentIndex);
    QCOMPARE(home.isChatActive(), chat);
}

// Five buttons at two widths make ten rows. The width is part of the row name so a failure tells
// which layout it came from. The page column is the slot the click must lead to.
void HomeTest::tabsWithoutAScreenSayNotAvailable_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("page");
    for (const int width : {800, 1400}) {
        const QByteArray w = QByteArray::number(width);
        QTest::newRow(QByteArray("videos " + w).constData()) << u"home_tab_vedio"_s << width << 1;
        QTest::newRow(QByteArray("chats " + w).constData()) << u"home_tab_chat"_s << width << 16;
        QTest::newRow(QByteArray("notifications " + w).constData())
            << u"home_tab_notifications"_s << width << 13;
        // Not placeholders: the videos, chats, notifications, search and requests screens, in
        // the desktop centre too.
        QTest::newRow(QByteArray("search " + w).constData()) << u"home_search"_s << width << 15;
        QTest::newRow(QByteArray("follow requests " + w).constData())
            << u"home_tab_follow_requests"_s << width << 17;
    }
}

// A tab whose screen does not exist yet shows the shared page that says so, never a blank
// centre; the follow requests fill the centre at every width.
void HomeTest::tabsWithoutAScreenSayNotAvailable() {
    QFETCH(QString, button);
    QFETCH(int, width);
    QFETCH(int, page);
    HomePage home(halvio::test::processRoot());
    home.setLayoutDirection(Qt::RightToLeft);
    home.resize(width, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    auto* tab = home.findChild<QToolButton*>(button);
    QVERIFY(tab);
    // A real click instead of a call to `handleTabSelection`, so the button's own connection is
    // covered as well.
    QTest::mouseClick(tab, Qt::LeftButton);
    QCOMPARE(home.shownPage(), page);
    QWidget* shown = home.pageSlot(page);
    QTRY_VERIFY(shown->isVisible());
    // These slots hold a real screen, which shows as a visible child widget and no label named
    // `notAvailableText`. The first check polls, so a screen that appears a moment after its slot
    // still passes.
    if (page == 1 || page == 13 || page == 15 || page == 16 || page == 17) {
        QTRY_VERIFY(shown->findChild<QWidget*>() && shown->findChild<QWidget*>()->isVisible());
        QVERIFY(shown->findChildren<QLabel*>(u"notAvailableText"_s).isEmpty());
        return;
    }
    QLabel* text = nullptr;
    for (QLabel* label : shown->findChildren<QLabel*>(u"notAvailableText"_s))
        if (label->isVisible())
            text = label;
    QVERIFY2(text, "the tab shows a blank page");
    QCOMPARE(text->text(), halvio::ScreenOpener::notAvailableText());
    if (width == 1400 && page == 15)
        halvio::test::saveScreenshot(&home, u"home_placeholder_1400"_s);
}

// Separates the section index from the top tab. After tab 1, sidebar entry 9 moves the page and
// the section index to 9 while the top tab stays 1. Entry 3 then moves the top tab along with the
// page.
void HomeTest::sidebarKeepsTopTab() {
    HomePage home(halvio::test::processRoot());
    home.resize(1400, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    home.handleTabSelection(1);
    auto* entry = halvio::test::findByName(&home, u"home_sidebar_entry_9"_s);
    QVERIFY(entry);
    halvio::test::click(entry);
    QCOMPARE(home.currentIndex(), 9);
    QCOMPARE(home.topTabIndex(), 1);
    QCOMPARE(home.shownPage(), 9);
    QVERIFY(home.findChild<QToolButton*>(u"home_tab_vedio"_s)->isChecked());
    halvio::test::click(halvio::test::findByName(&home, u"home_sidebar_entry_3"_s));
    QCOMPARE(home.shownPage(), 3);
    QCOMPARE(home.topTabIndex(), 3);
    // Notifications take the desktop centre.
    home.openNotifications();
    QCOMPARE(home.shownPage(), 13);
    // Notifications are not a section, so the index drops to -1. This route differs from
    // `handleTabSelection(13)`, which at the narrow width of `tabSelectionMovesPages` shows page 0
    // and stores 13.
    QCOMPARE(home.currentIndex(), -1);
}

// The sidebar's notes entry shows the notes screen, not the page that says it is missing.
void HomeTest::notesFillTheirSlot() {
    HomePage home(halvio::test::processRoot());
    home.resize(1400, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    // The slot's number is also the suffix of its sidebar entry's object name, so the entry is
    // found through the enum and follows it if the slots are renumbered.
    const int notes = halvio::HomeSlots::index(halvio::HomeSlot::Notes);
    halvio::test::click(
        halvio::test::findByName(&home, u"home_sidebar_entry_"_s + QString::number(notes)));
    QCOMPARE(home.shownPage(), notes);
    QWidget* page = halvio::test::findByName(home.pageSlot(notes), u"notes_page"_s);
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    QVERIFY(home.pageSlot(notes)->findChildren<QLabel*>(u"notAvailableText"_s).isEmpty());
}

// A drag has two stages: `swipeUpdate` moves the highlight to the neighbouring tab, and `swipeEnd`
// settles on a page or `swipeCancel` takes the highlight back. The cases cover the forward order,
// its two ends, a page outside the order and a cancelled drag.
void HomeTest::swipeFollowsOrder() {
    HomePage home(halvio::test::processRoot());
    home.resize(900, 700);
    home.show();
    // Starting on page 0, the forward order is 1, 16, 13, 17. The second 17 is a further swipe at
    // the end, which has to stay where it is.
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
    home.swipeUpdate(-5);
    // The highlight has already moved from 1 to 16 although the drag has not ended.
    QCOMPARE(home.topTabIndex(), 16);
    home.swipeCancel();
    QCOMPARE(home.topTabIndex(), 1);
    QCOMPARE(home.shownPage(), 1);
}

// Zero hides the badge, 99 is the largest number shown as it is, and 100 is the first that turns
// into "99+".
void HomeTest::badges_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("99") << 99 << u"99"_s;
    QTest::newRow("100") << 100 << u"99+"_s;
}

// Sets the three counts to the same number and reads the labels straight away, with no event loop
// turn inside the loop, so a count loaded later cannot replace the numbers under test.
void HomeTest::badges() {
    QFETCH(int, count);
    QFETCH(QString, text);
    HomePage home(halvio::test::processRoot());
    // A label inside a hidden window reports itself as not visible, so the shell is shown before
    // the badges are checked.
    home.show();
    home.setBadgeCounts(count, count, count);
    for (const auto& name :
         {u"home_badge_chat"_s, u"home_badge_vedio"_s, u"home_badge_notifications"_s}) {
        auto* badge = home.findChild<QLabel*>(name);
        QVERIFY(badge);
        QCOMPARE(badge->isVisible(), count > 0);
        if (count > 0)
            QCOMPARE(badge->text(), text);
    }
    if (count > 0) {
        home.handleTabSelection(1); // the video badge clears at once
        QVERIFY(!home.findChild<QLabel*>(u"home_badge_vedio"_s)->isVisible());
        // Opening the videos tab clears that tab's count alone. The chat count keeps its value,
        // and the 99+ cap applies to the text, not to the stored number.
        QCOMPARE(home.unreadChats(), count);
    }
}

// Picks section 11 on the desktop, narrows the window and widens it again. The page has to survive
// both switches, and the section index is checked after the first.
void HomeTest::layoutSwitchKeepsSelection() {
    HomePage home(halvio::test::processRoot());
    home.resize(1400, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    halvio::test::click(halvio::test::findByName(&home, u"home_sidebar_entry_11"_s));
    home.resize(900, 800);
    // A resize of a shown window may take effect only once the event loop has run, so the layout
    // is polled rather than read at once.
    QTRY_VERIFY_WITH_TIMEOUT(!home.isDesktopLayout(), 2000);
    QCOMPARE(home.shownPage(), 11);
    QCOMPARE(home.currentIndex(), 11);
    home.resize(1400, 800);
    QTRY_VERIFY_WITH_TIMEOUT(home.isDesktopLayout(), 2000);
    QCOMPARE(home.shownPage(), 11);
}

// ---- Counters ----

void HomeTest::countsSinceIsUtc_data() {
    // The expected text is the given instant minus one day, written in UTC with milliseconds and a
    // Z. For the eastern device, 01:30 at +03:00 on 2 March is 22:30 UTC on 1 March, and a day
    // earlier is 22:30 on 28 February.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("since");
    QTest::newRow("utc") << QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)
                         << u"2026-03-01T10:00:00.000Z"_s;
    // A device three hours east of UTC: the text is the same instant, in UTC.
    QTest::newRow("east of utc") << QDateTime(QDate(2026, 3, 2), QTime(1, 30), Qt::OffsetFromUTC,
                                              3 * 3600)
                                 << u"2026-02-28T22:30:00.000Z"_s;
    // Checks the year boundary and that the 250 milliseconds are kept, not rounded away.
    QTest::newRow("across a year") << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 250), Qt::UTC)
                                   << u"2026-12-31T00:00:00.250Z"_s;
}

// Passes a fixed time to the static helper, so the result does not depend on the clock or the time
// zone of the machine.
void HomeTest::countsSinceIsUtc() {
    QFETCH(QDateTime, now);
    QFETCH(QString, since);
    QCOMPARE(halvio::HomeApi::_countsSince(now), since);
}

void HomeTest::timersStopWithTheShell_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed in") << true;
    QTest::newRow("nobody signed in") << false;
}

// Lets a shell run with very short timers, destroys it while reloads may be under way, and checks
// that no loader is called afterwards. The signed-out row has the chat timer alone.
void HomeTest::timersStopWithTheShell() {
    QFETCH(bool, signedIn);
    CountingLoaders counts;
    counts.values = {3, 2, 1};
    counts.delay = 5ms; // reloads are in flight when the shell goes
    auto services = fakeServices(counts, signedIn, 25ms);
    int presenceStarts = 0, presenceStops = 0;
    // A coroutine lambda's captures live in the closure, not in the coroutine's frame. These
    // bodies contain no `co_await`, so the reference is used before the call returns. A body that
    // suspends would need the closure to outlive it.
    services.startPresence = [&presenceStarts]() -> QCoro::Task<> {
        ++presenceStarts;
        co_return;
    };
    services.stopPresence = [&presenceStops]() -> QCoro::Task<> {
        ++presenceStops;
        co_return;
    };
    auto* home = new HomePage(services);
    home->show();
    // Read right after `show`, so presence has to be started without waiting for the event loop,
    // and not at all when nobody is signed in.
    QCOMPARE(presenceStarts, signedIn ? 1 : 0);
    QCOMPARE(home->counters()->hasCountersTimer(), signedIn);
    QVERIFY(home->counters()->hasChatTimer());
    // The chat count is reloaded by both timers and once more at start.
    QTRY_VERIFY_WITH_TIMEOUT((*counts.calls)[1] >= 5, 5000);
    // The start gives one chat call and the timers give the other four. The counters timer has
    // taken part in those by now, so the other two counts have been asked for at least twice.
    if (signedIn) {
        QVERIFY((*counts.calls)[0] >= 2);
        QVERIFY((*counts.calls)[2] >= 2);
        QCOMPARE(home->unreadNotifications(), 3);
    } else {
        // Only the start-up load asks for the other two counts.
        QCOMPARE((*counts.calls)[0], 1);
        QCOMPARE((*counts.calls)[2], 1);
    }
    QCOMPARE(home->unreadChats(), 2);
    QCOMPARE(home->newVideos(), 1);

    QCOMPARE(presenceStops, 0);
    delete home;
    // The stop is called once in both rows, even when presence was not started because nobody was
    // signed in.
    QCOMPARE(presenceStops, 1);
    // A copy of the tallies, not the shared pointer. The 150 ms that follow cover six periods of
    // 25 ms, and a load still asleep was counted when it started, so its end does not change the
    // numbers.
    const auto atDeath = *counts.calls;
    QVERIFY(halvio::test::staysTrue([&] { return *counts.calls == atDeath; }, 150ms));
}

// Hiding the shell pauses the counters and showing it resumes them. Whether resuming reads the
// counts at once depends on the time since the last read: after more than a period it does, within
// a period it does not.
void HomeTest::countsRestWhileTheShellIsCovered() {
    CountingLoaders counts;
    counts.values = {3, 2, 1};
    auto home = std::make_unique<HomePage>(fakeServices(counts, true, 400ms));
    home->show();
    QTRY_VERIFY(home->unreadChats() == 2 && home->newVideos() == 1);
    // A page pushed over the shell hides it, as the navigator's stack does.
    home->hide();
    QVERIFY(home->counters()->isCovered());
    const auto covered = *counts.calls;
    // 500 ms is longer than the 400 ms period, so a timer that kept running would show up in the
    // tallies.
    QVERIFY(halvio::test::staysTrue([&] { return *counts.calls == covered; }, 500ms));
    // Back on the shell after more than a period: the counts are read again at once.
    home->show();
    QVERIFY(!home->counters()->isCovered());
    // Compared directly after `show` with no wait, so the reload has to start inside the call.
    QVERIFY((*counts.calls)[1] > covered[1]);
    QVERIFY((*counts.calls)[2] > covered[2]);
    // And the timers run again.
    const auto uncovered = *counts.calls;
    QTRY_VERIFY_WITH_TIMEOUT((*counts.calls)[2] > uncovered[2], 2000);
    // Covered and back within a period: nothing is read twice.
    home->hide();
    // `hide` and `show` follow each other directly, far inside the 400 ms period, so the video
    // tally must not move.
    const auto brief = *counts.calls;
    home->show();
    QCOMPARE((*counts.calls)[2], brief[2]);
}

// With loaders that throw, awaiting `loadAllCounters` still has to succeed: a failed count is
// absorbed one by one and the numbers set beforehand (7, 4 and 2) stay.
void HomeTest::failedReloadKeepsOrHidesBadge() {
    CountingLoaders counts;
    counts.fail = true;
    HomePage home(fakeServices(counts, true));
    home.setBadgeCounts(7, 4, 2);
    HALVIO_AWAIT_OK(loaded, home.counters()->loadAllCounters());
    // Failures change nothing; the backend counts themselves give 0 for chats and videos.
    QCOMPARE(home.unreadNotifications(), 7);
    QCOMPARE(home.unreadChats(), 4);
    QCOMPARE(home.newVideos(), 2);
}

// `soundsAfter` holds the running total after each list, not the sounds of that list, so {0, 1}
// means the second list played one. A sound needs an id that was not in the list before and is
// unread. `unread` is checked once, after the last list.
void HomeTest::notificationSound_data() {
    QTest::addColumn<QStringList>("lists"); // "id:r" read, "id:u" unread; lists split by "|"
    QTest::addColumn<QList<int>>("soundsAfter");
    QTest::addColumn<int>("unread");
    QTest::newRow("first list primes only") << QStringList{u"a:u,b:u,c:u"_s} << QList<int>{0} << 3;
    QTest::newRow("two new unread, one sound")
        << QStringList{u"a:r"_s, u"a:r,b:u,c:u"_s} << QList<int>{0, 1} << 2;
    QTest::newRow("new entries already read")
        << QStringList{u"a:u"_s, u"a:u,b:r"_s} << QList<int>{0, 0} << 1;
    QTest::newRow("entries dropped")
        << QStringList{u"a:u,b:u"_s, u"a:u"_s} << QList<int>{0, 0} << 1;
    QTest::newRow("old entry turns unread again")
        << QStringList{u"a:r"_s, u"a:u"_s} << QList<int>{0, 0} << 1;
    QTest::newRow("empty first list still primes")
        << QStringList{QString(), u"a:u"_s} << QList<int>{0, 1} << 1;
}

// Feeds lists straight into a `HomeCounters` that has no loaders and no shell, so the one source
// of sounds is the comparison between one list and the next.
void HomeTest::notificationSound() {
    QFETCH(QStringList, lists);
    QFETCH(QList<int>, soundsAfter);
    QFETCH(int, unread);
    halvio::HomeCounters counters({.loaders = {}, .signedIn = true});
    QSignalSpy sounds(&counters, &halvio::HomeCounters::notificationSoundRequested);
    for (int i = 0; i < lists.size(); ++i) {
        QList<halvio::HomeCounters::NotificationEntry> list;
        // Skipping empty parts turns an empty string into an empty list. Without it the split
        // would give one entry with an empty id, and the "empty first list" row would test
        // something else.
        for (const QString& item : lists[i].split(u',', Qt::SkipEmptyParts))
            list.append({item.section(u':', 0, 0), item.section(u':', 1) == u"r"});
        counters.applyNotifications(list);
        QCOMPARE(sounds.count(), soundsAfter[i]);
    }
    QCOMPARE(counters.unreadNotifications(), unread);
}

// ---- Deep links ----

void HomeTest::classifyLinks_data() {
    using Kind = halvio::DeepLinkService::Kind;
    // Expected results of sorting links. A blank token column on a `None` or `AuthCallback` row is
    // checked too, so those kinds must not pass on a token.
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("token");
    // The kind travels as an int, and `classifyLinks` casts the parsed kind the same way before
    // comparing.
    auto row = [](const char* name, const QString& link, Kind kind, const QString& token = {}) {
        QTest::newRow(name) << link << int(kind) << token;
    };
    row("app invite path", u"halvio://group-invite/abc123"_s, Kind::GroupInvite, u"abc123"_s);
    // The query value decodes to " xyz " and has to arrive as "xyz": tokens are trimmed after
    // percent-decoding.
    row("app invite query", u"halvio://group-invite?token=%20xyz%20"_s, Kind::GroupInvite,
        u"xyz"_s);
    row("app invite without token", u"halvio://group-invite"_s, Kind::None);
    row("web invite", u"https://halvio.app/group-invite/t1"_s, Kind::GroupInvite, u"t1"_s);
    // The token is the path segment right after `group-invite`, and later segments such as "extra"
    // are ignored.
    row("web invite, www host", u"https://www.halvio.app/group-invite/t2/extra"_s,
        Kind::GroupInvite, u"t2"_s);
    row("web invite query", u"https://halvio.app/group-invite?token=q1"_s, Kind::GroupInvite,
        u"q1"_s);
    // The segment `group-invite` must not be taken for its own token.
    row("web invite, single segment", u"https://halvio.app/group-invite"_s, Kind::None);
    row("blank token falls back to the path", u"halvio://group-invite/p9?token=%20%20"_s,
        Kind::GroupInvite, u"p9"_s);
    // A token on any other link is not an invitation.
    row("token on a foreign host", u"https://evil.example/x?token=abc"_s, Kind::None);
    row("token on another app link", u"halvio://profile/1?token=abc"_s, Kind::None);
    row("token on another web path", u"https://halvio.app/post/1?token=abc"_s, Kind::None);
    // Hosts are compared whole, so a name that merely begins with the web host does not match.
    row("look-alike host", u"https://halvio.app.evil.example/group-invite/t"_s, Kind::None);
    row("other scheme, web host", u"ftp://halvio.app/group-invite/t"_s, Kind::None);
    // Sign-in callbacks go to the client's check whatever they carry, and are not invitations.
    row("callback with code", u"halvio://auth-callback?code=c1"_s, Kind::AuthCallback);
    row("callback with one token and a token parameter",
        u"halvio://auth-callback?access_token=a&token=t"_s, Kind::AuthCallback);
    // A download needs the first configured host and exactly the path `/apk`. The alternative host
    // is accepted for invitations but not here.
    row("download", u"https://halvio.app/apk"_s, Kind::Download);
    row("download on the alternative host", u"https://www.halvio.app/apk"_s, Kind::None);
    row("download path prefix", u"https://halvio.app/apk/x"_s, Kind::None);
    row("empty", QString(), Kind::None);
}

void HomeTest::classifyLinks() {
    QFETCH(QString, link);
    QFETCH(int, kind);
    QFETCH(QString, token);
    // The first host is the main one and the second the alternative. The download rows depend on
    // this order.
    const halvio::DeepLinkService::WebHosts hosts{u"halvio.app"_s, u"www.halvio.app"_s};
    const auto parsed = halvio::DeepLinkService::classify(QUrl(link), hosts);
    QCOMPARE(int(parsed.kind), kind);
    QCOMPARE(parsed.token, token);
}

// Arguments that are not app links, such as an option or a file name, are passed over, and with no
// link among them the result is empty.
void HomeTest::linkFromArguments() {
    using halvio::DeepLinkService;
    QCOMPARE(DeepLinkService::linkFromArguments({u"--verbose"_s, u"halvio://group-invite/x"_s}),
             QUrl(u"halvio://group-invite/x"_s));
    QCOMPARE(DeepLinkService::linkFromArguments({u"some-file.txt"_s}), std::nullopt);
    QCOMPARE(DeepLinkService::linkFromArguments({}), std::nullopt);
}

// Follows links from the process-wide service into a shell, first as the launch link and then
// while the shell is open. The fake sign-in records what it is given and answers false.
void HomeTest::linksReachTheShell() {
    CountingLoaders counts;
    auto services = fakeServices(counts, true);
    QList<QUrl> signInLinks;
    services.completeSignInLink = [&signInLinks](QUrl link) -> QCoro::Task<bool> {
        signInLinks.append(link);
        co_return false;
    };
    // One instance serves the whole process, so a link left in it would reach the next shell that
    // a later case builds.
    auto& links = halvio::DeepLinkService::instance();
    // The launch link reaches the first shell only.
    links.setInitialLink(QUrl(u"halvio://auth-callback?code=first"_s));
    HomePage home(services);
    QTRY_COMPARE_WITH_TIMEOUT(signInLinks.size(), 1, 2000);
    QCOMPARE(signInLinks.first(), QUrl(u"halvio://auth-callback?code=first"_s));
    // Taking the launch link also clears it, so a shell built later does not handle it again.
    QVERIFY(!links.initialLink());
    links.deliver(QUrl(u"halvio://auth-callback?code=later"_s));
    QTRY_COMPARE_WITH_TIMEOUT(signInLinks.size(), 2, 2000);
    QSignalSpy download(&home, &HomePage::downloadPageRequested);
    links.deliver(QUrl(u"https://halvio.app/apk"_s));
    QCOMPARE(download.count(), 1);
    // Once the shell is gone its listener is too.
    {
        HomePage second(services);
        // Gives the second shell a few turns of the event loop to finish its start before it is
        // destroyed at the end of the block.
        QTest::qWait(20);
    }
    links.deliver(QUrl(u"halvio://auth-callback?code=third"_s));
    // Going from two to three entries means one delivery, made to the first shell, which is still
    // alive.
    QTRY_COMPARE_WITH_TIMEOUT(signInLinks.size(), 3, 2000);
}

void HomeTest::linkWaitsForTheNextShell() {
    CountingLoaders counts;
    auto services = fakeServices(counts, true);
    QList<QUrl> signInLinks;
    services.completeSignInLink = [&signInLinks](QUrl link) -> QCoro::Task<bool> {
        signInLinks.append(link);
        co_return false;
    };
    auto& links = halvio::DeepLinkService::instance();
    // Clears the service's launch link first, so the link delivered below is the one the new shell
    // can pick up.
    links.setInitialLink(std::nullopt);
    // Handed over while no shell is shown: kept, and taken by the next shell only.
    links.deliver(QUrl(u"halvio://auth-callback?code=waiting"_s));
    HomePage home(services);
    QTRY_COMPARE_WITH_TIMEOUT(signInLinks.size(), 1, 2000);
    QCOMPARE(signInLinks.first(), QUrl(u"halvio://auth-callback?code=waiting"_s));
    HomePage later(services);
    // The waiting link was used up by the first shell, so the second adds no entry during the 100
    // ms.
    QVERIFY(halvio::test::staysTrue([&] { return signInLinks.size() == 1; }, 100ms));
}

// Takes invitation tokens through acceptance and group lookup with fakes whose outcome depends on
// the token. "ok" joins, "bad" throws while being accepted, "empty" returns no group id, and
// "gone" returns the id `g-gone`, for which no group is found.
void HomeTest::invitationHandledOnce() {
    QMainWindow window;
    CountingLoaders counts;
    auto services = fakeServices(counts, true);
    int accepts = 0;
    services.acceptInviteLink = [&accepts](QString token) -> QCoro::Task<QString> {
        ++accepts;
        if (token == u"bad")
            throw std::runtime_error("invitation expired");
        co_return token == u"empty" ? QString() : u"g-"_s + token;
    };
    // Receives the id made by the accept step, so the token "ok" is looked up as "g-ok".
    services.fetchGroup = [](QString id) -> QCoro::Task<std::optional<halvio::ChatGroup>> {
        if (id == u"g-gone")
            co_return std::nullopt;
        co_return halvio::ChatGroup::fromMap(QJsonObject{
            {u"id"_s, id}, {u"name"_s, u"أصدقاء"_s}, {u"created_at"_s, u"2026-01-01T00:00:00Z"_s}});
    };
    auto* home = new HomePage(services);
    window.setCentralWidget(home);
    window.resize(900, 700);
    window.show();
    QSignalSpy joined(home, &HomePage::groupJoined);

    home->handleUri(QUrl(u"halvio://group-invite/ok"_s));
    home->handleUri(QUrl(u"https://halvio.app/group-invite/ok"_s)); // same token again
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 1, 2000);
    // Both links were handed over before the event loop ran, and they carry the same token in app
    // and web form. The token must be marked as handled before acceptance finishes, or this would
    // be 2.
    QCOMPARE(accepts, 1);
    QCOMPARE(joined.first().first().value<halvio::ChatGroup>().id, u"g-ok"_s);
    QTRY_COMPARE_WITH_TIMEOUT(snackText(home), u"تم الانضمام إلى مجموعة أصدقاء"_s, 2000);

    struct Case {
        QString token, snack;
    };
    const Case failures[] = {
        {u"bad"_s, u"تعذر قبول رابط الدعوة: invitation expired"_s},
        {u"empty"_s, u"تعذر قبول رابط الدعوة: تعذر الانضمام إلى المجموعة"_s},
        {u"gone"_s, u"تعذر قبول رابط الدعوة: لم يتم العثور على بيانات المجموعة"_s},
    };
    for (const auto& c : failures) {
        // Removes the bar left by the previous step, so the text read next belongs to this token.
        halvio::clearSnackBars(home);
        home->handleUri(QUrl(u"halvio://group-invite/"_s + c.token));
        QTRY_COMPARE_WITH_TIMEOUT(snackText(home), c.snack, 2000);
        // A failed token is not tried again by this shell.
        const int before = accepts;
        home->handleUri(QUrl(u"halvio://group-invite/"_s + c.token));
        QVERIFY(halvio::test::staysTrue([&] { return accepts == before; }, 100ms));
    }
    // Signed out: the user is asked to sign in, nothing is accepted, and not again later.
    halvio::clearSnackBars(home);
    // Affects the shell built next. That shell also starts with its own record of handled tokens,
    // so the token used below is a new one.
    services.hasSession = [] { return false; };
    auto* signedOut = new HomePage(services);
    // Replacing the central widget makes the main window dispose of the first shell, so `home`
    // must not be used after this.
    window.setCentralWidget(signedOut);
    const int before = accepts;
    signedOut->handleUri(QUrl(u"halvio://group-invite/new"_s));
    QTRY_COMPARE_WITH_TIMEOUT(snackText(signedOut), u"يرجى تسجيل الدخول أولًا لقبول دعوة المجموعة"_s,
                              2000);
    QCOMPARE(accepts, before);
    // The token counts as handled although it was not accepted, which is what keeps the same link
    // from asking a second time.
    QVERIFY(signedOut->inviteTokenHandled(u"new"_s));
}

// ---- Single instance ----

void HomeTest::singleInstanceHandOver() {
    // The name is a full path in a temporary folder, so the socket cannot meet one from another
    // test run or from an installed program.
    QTemporaryDir dir;
    const QString name = dir.filePath(u"instance"_s);
    halvio::SingleInstance running(name);
    halvio::SingleInstance second(name);
    // Nobody runs yet: the hand-over fails fast and this start becomes the running one.
    QVERIFY(!second.sendToRunning({u"halvio://group-invite/x"_s}, 500));
    QVERIFY(running.listen());
    QSignalSpy activated(&running, &halvio::SingleInstance::activated);
    QVERIFY(second.sendToRunning({u"halvio://group-invite/x"_s}, 2000));
    // `QSignalSpy::wait` waits for an emission that comes after it starts. `sendToRunning`
    // therefore has to return before the running side, in this same thread, has read the message.
    QVERIFY(activated.wait(2000));
    QCOMPARE(activated.first().first().toStringList(), QStringList{u"halvio://group-invite/x"_s});
    // A start without a link only asks for the window.
    QVERIFY(second.sendToRunning({}, 2000));
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 2000);
    QCOMPARE(activated.at(1).first().toStringList(), QStringList{});
    // Garbage on the socket is dropped without a hand-over.
    QLocalSocket junk;
    junk.connectToServer(name);
    QVERIFY(junk.waitForConnected(1000));
    junk.write(QByteArray("\xff\xff\xff\xff garbage"));
    junk.waitForBytesWritten(1000);
    // The earlier two activations stay the count: bytes that do not form a message must not be
    // passed on, not even as a start without a link.
    QVERIFY(halvio::test::staysTrue([&] { return activated.count() == 2; }, 150ms));
}

// A file under the socket's name must not block a new start. Sending to it fails because nobody
// listens, and `listen` then has to take over the name so that a later start reaches the new
// instance.
void HomeTest::singleInstanceReplacesStaleSocket() {
    QTemporaryDir dir;
    const QString name = dir.filePath(u"instance"_s);
    {
        // What a crashed instance leaves behind: the name exists, nobody answers.
        QFile stale(name);
        // Leaves an empty ordinary file at the path. It is closed when the block ends, before the
        // new instance tries the name.
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    halvio::SingleInstance start(name);
    QVERIFY(!start.sendToRunning({u"halvio://x"_s}, 500));
    QVERIFY(start.listen());
    halvio::SingleInstance later(name);
    QSignalSpy activated(&start, &halvio::SingleInstance::activated);
    QVERIFY(later.sendToRunning({u"halvio://x"_s}, 2000));
    QVERIFY(activated.wait(2000));
}

// The same check runs in a folder that is closed to other users and in one they can read and
// enter. In the second the folder does not keep them out, so the socket file's own rights have to.
void HomeTest::singleInstanceSocketIsTheUsersAlone_data() {
    QTest::addColumn<QFileDevice::Permissions>("folderRights");
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QTest::newRow("the user's own folder") << QFileDevice::Permissions(owner);
    QTest::newRow("a folder others may enter")
        << (owner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
            QFileDevice::ExeOther);
}

// Listens in a folder with the given rights and then checks that the socket carries no permission
// bit for group or others, while a second instance of the same user still gets through.
void HomeTest::singleInstanceSocketIsTheUsersAlone() {
    QFETCH(QFileDevice::Permissions, folderRights);
    QTemporaryDir dir;
    // `QTemporaryDir` makes its folder for the owner alone, so the second row has to widen the
    // rights explicitly.
    QVERIFY(QFile::setPermissions(dir.path(), folderRights));
    const QString name = dir.filePath(u"instance"_s);
    halvio::SingleInstance running(name);
    QVERIFY(running.listen());
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(QFileInfo::exists(name));
    QCOMPARE(QFileInfo(name).permissions() & others, QFileDevice::Permissions());
    // The user's own later start still reaches it.
    QSignalSpy activated(&running, &halvio::SingleInstance::activated);
    halvio::SingleInstance second(name);
    QVERIFY(second.sendToRunning({u"halvio://x"_s}, 2000));
    QVERIFY(activated.wait(2000));
}

void HomeTest::secondStartOfTheProgramHandsOver() {
    // Named by the test's CTest entry when the program is built.
    const QString host = qEnvironmentVariable("HALVIO_HOST_EXE");
    // Without the program built there is nothing to start, so the case is reported as skipped, not
    // as passed.
    if (host.isEmpty())
        QSKIP("host program not built");
    QTemporaryDir dir;
    const QProcessEnvironment env = hostEnvironment(dir);
    // Has to match the path the program itself derives from `XDG_RUNTIME_DIR`. If either side
    // changes the name, the wait below runs out.
    const QString socket = dir.filePath(u"run/halvio-single-instance"_s);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(host, {});
    QVERIFY(first.waitForStarted(5000));
    // The socket's appearance shows that the first instance is listening. Starting the second
    // earlier could let it find nobody and become a running instance itself.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 15000);

    // The second start hands its link over and ends at once; the first keeps running.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(host, {u"halvio://group-invite/abc"_s});
    // A second start that did not hand over would open its own window and keep running, so
    // finishing with code 0 is the sign of success.
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // Asks the program to end and kills it after five seconds if it has not, so no child process
    // is left running after the case.
    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

// What the start-up bench reads: with HALVIO_EXIT_AFTER_FIRST_FRAME=1 the program names its
// first painted page and quits.
void HomeTest::programReportsItsFirstPaintedPage() {
    const QString host = qEnvironmentVariable("HALVIO_HOST_EXE");
    if (host.isEmpty())
        QSKIP("host program not built");
    QTemporaryDir dir;
    QProcessEnvironment env = hostEnvironment(dir);
    env.insert(u"HALVIO_EXIT_AFTER_FIRST_FRAME"_s, u"1"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(host, {});
    QVERIFY(program.waitForStarted(5000));
    // The child is killed and waited for before the failure is reported, because `QFAIL` returns
    // from the function.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(5000);
        QFAIL("the program did not quit after its first page");
    }
    QCOMPARE(program.exitCode(), 0);
    // The folders are new, so no stored session exists and the sign-in page comes first. The space
    // at the end of the searched text keeps a longer page name from matching.
    QVERIFY2(program.readAllStandardOutput().contains("halvio-first-page login_page "),
             "no first page named");
}

// ---- Icons, sidebar, panel ----

void HomeTest::activeIconForms_data() {
    using Form = halvio::ActiveSvgIcon::Form;
    // `files` lists the suffixes registered for one icon, and `form` is what the widget should
    // choose from them. `filled` is the path it reports for the filled picture, which falls back
    // to `_filled.svg` when no filled file is registered, as in the last three rows.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("filled");
    QTest::newRow("filled, active") << QStringList{u".svg"_s, u"_filled.svg"_s} << true
                                    << int(Form::Filled) << u"_filled.svg"_s;
    QTest::newRow("filled, inactive") << QStringList{u".svg"_s, u"_filled.svg"_s} << false
                                      << int(Form::Outline) << u"_filled.svg"_s;
    QTest::newRow("dash form") << QStringList{u".svg"_s, u"-filled.svg"_s} << true
                               << int(Form::Filled) << u"-filled.svg"_s;
    QTest::newRow("solid form") << QStringList{u".svg"_s, u"_solid.svg"_s} << true
                                << int(Form::Filled) << u"_solid.svg"_s;
    // An active icon with no filled version is drawn as a circle in the active colour with the
    // outline in white on top.
    QTest::newRow("outline only, active")
        << QStringList{u".svg"_s} << true << int(Form::Circle) << u"_filled.svg"_s;
    QTest::newRow("picture only, inactive")
        << QStringList{u".png"_s} << false << int(Form::Picture) << u"_filled.svg"_s;
    QTest::newRow("nothing") << QStringList{} << false << int(Form::Empty) << u"_filled.svg"_s;
}

void HomeTest::activeIconForms() {
    using Form = halvio::ActiveSvgIcon::Form;
    QFETCH(QStringList, files);
    QFETCH(bool, active);
    QFETCH(int, form);
    QFETCH(QString, filled);
    // The row's name is part of the path, so files registered for one row cannot be found by
    // another.
    const QString stem = u"test/icons/"_s + QString::fromLatin1(QTest::currentDataTag()) + u"/i"_s;
    // The square covers the whole view box and has the default black fill, and the PNG below is
    // black too. Red or grey at the centre can therefore only come from the widget's own
    // colouring.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4">)"
                           R"(<rect width="4" height="4"/></svg>)";
    const QByteArray pngBytes = halvio::test::filledPng({4, 4}, Qt::black);
    for (const QString& f : files)
        halvio::ActiveSvgIcon::registerAsset(stem + f, f.endsWith(u".png") ? pngBytes : svg);

    const QColor red(200, 0, 0), grey(90, 90, 90);
    // The icon name and its folder are passed separately. Cutting the last segment from the stem
    // turns `test/icons/<row>/i` into `test/icons/<row>`.
    halvio::ActiveSvgIcon icon(u"i"_s, 22, 22, active, red, grey, stem.section(u'/', 0, -2));
    QCOMPARE(int(icon.form()), form);
    QCOMPARE(icon.filledPath(), stem + filled);
    QCOMPARE(icon.drawnColor(), active ? red : grey);
    // What is drawn carries the colour of the form.
    const QImage shot = icon.grab().toImage();
    const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    if (form == int(Form::Empty))
        QCOMPARE(centre.alpha(), 0);
    else if (form == int(Form::Circle))
        QCOMPARE(centre.rgb(), QColor(Qt::white).rgb()); // the white outline inside the circle
    else
        QCOMPARE(centre.rgb(), (active ? red : grey).rgb());

    // In the dark theme an active icon is white whatever it was given.
    halvio::themeModeNotifier().set(halvio::ThemeMode::Dark);
    QCOMPARE(icon.drawnColor(), active ? QColor(Qt::white) : grey);
    // The theme mode and the asset registry belong to the process, so both are put back before the
    // next row.
    halvio::themeModeNotifier().set(halvio::ThemeMode::Light);
    for (const QString& f : files)
        halvio::ActiveSvgIcon::unregisterAsset(stem + f);
}

// The user id comes from a function asked at the moment of the click. The same sidebar emits
// nothing while it returns no id and emits "u-1" once it does, without being rebuilt.
void HomeTest::sidebarProfileEntry() {
    std::optional<QString> signedIn;
    halvio::DesktopSidebar sidebar([&signedIn] { return signedIn; });
    QSignalSpy profile(&sidebar, &halvio::DesktopSidebar::profileRequested);
    auto* entry = halvio::test::findByName(&sidebar, u"home_sidebar_profile"_s);
    QVERIFY(entry);
    halvio::test::click(entry);
    QCOMPARE(profile.count(), 0);
    signedIn = u"u-1"_s;
    halvio::test::click(entry);
    QCOMPARE(profile.count(), 1);
    QCOMPARE(profile.first().first().toString(), u"u-1"_s);
    // The profile entry is not a page: it never takes the highlight.
    QCOMPARE(sidebar.currentIndex(), -1);
}

// Two different buttons, one in the shell's bar and one in the account panel, must push the same
// menu page. After each pop the shell itself is the current page again, so the second opener
// starts from the same state.
void HomeTest::mainMenuOpensOnTheNavigator() {
    QMainWindow window;
    CountingLoaders counts;
    auto* home = new HomePage(fakeServices(counts, true));
    auto* nav = new halvio::Navigator(home);
    window.setCentralWidget(nav);
    // Registers the navigator for the whole application. It is cleared at the end because this one
    // is destroyed together with the window.
    halvio::setAppNavigator(nav);
    window.resize(1400, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString openers[] = {u"home_main_menu"_s, u"account_panel_pages"_s};
    for (const QString& opener : openers) {
        halvio::test::click(halvio::test::findByName(home, opener));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<halvio::MainMenuPage*>(nav->currentPage()), 2000);
        nav->pop();
        QTRY_COMPARE_WITH_TIMEOUT(nav->currentPage(), home, 2000);
    }
    halvio::setAppNavigator(nullptr);
}

// Opens the badges sheet through `ScreenOpener` for a user whose medals are in local preferences,
// then closes it. The services are attached to the window before the opener is asked for, and
// closing has to remove the popup from the widget tree search.
void HomeTest::commentBadgesOpenTheBadgesSheet() {
    const std::shared_ptr<halvio::AppServices> root = halvio::AppServices::forProcess();
    QMainWindow window;
    root->attachTo(&window);
    auto* content = new QWidget;
    window.setCentralWidget(content);
    window.resize(600, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A user of this test alone, with medals kept on this device: only the special ones show.
    const QString userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    halvio::PreferenceStore::instance().setStringList(halvio::LocalAwardsStore::medalsKey(userId),
                                                      QStringList{u"1"_s, u"6"_s});
    halvio::ScreenOpener::of(content).showUserBadges(content, userId, u"سلمى"_s);
    QVERIFY(halvio::test::waitFor(
        [&] { return halvio::test::findByName(&window, u"userBadgesPopup"_s) != nullptr; }));
    QVERIFY(halvio::test::findByName(&window, u"badgesPopupTitle"_s));
    QVERIFY(halvio::test::findByName(&window, u"badgesPopupMedal_newcomer"_s));
    QVERIFY(!halvio::test::findByName(&window, u"badgesPopupMedal_gold"_s));
    halvio::test::click(halvio::test::findByName(&window, u"badgesPopupClose"_s));
    QVERIFY(halvio::test::waitFor(
        [&] { return halvio::test::findByName(&window, u"userBadgesPopup"_s) == nullptr; }));
}

// `signOuts` counts attempts, so the failing row expects 1 as well. In that row the error has to
// end up in a snack bar.
void HomeTest::desktopLogout_data() {
    QTest::addColumn<QString>("answer"); // button to press, empty: dismissed
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("signOuts");
    QTest::addColumn<QString>("snack");
    QTest::newRow("cancel") << u"logout_cancel"_s << false << 0 << QString();
    QTest::newRow("dismissed") << QString() << false << 0 << QString();
    QTest::newRow("confirmed") << u"logout_confirm_button"_s << false << 1 << QString();
    QTest::newRow("sign-out fails")
        << u"logout_confirm_button"_s << true << 1 << u"خطأ في تسجيل الخروج: network down"_s;
}

// Runs the logout flow with a fake sign-out and answers its dialog by button or by Escape. The
// flow must finish in each row, including the one where signing out throws.
void HomeTest::desktopLogout() {
    QFETCH(QString, answer);
    QFETCH(bool, fails);
    QFETCH(int, signOuts);
    QFETCH(QString, snack);
    QMainWindow window;
    CountingLoaders counts;
    auto services = fakeServices(counts, true);
    int calls = 0;
    services.signOut = [&calls, fails]() -> QCoro::Task<> {
        ++calls;
        if (fails)
            throw std::runtime_error("network down");
        co_return;
    };
    auto* home = new HomePage(services);
    window.setCentralWidget(home);
    window.resize(1400, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool finished = false;
    // The flow stays suspended until the dialog is answered, so waiting for it here would block
    // the test. The callback records its end while the test goes on to press the button.
    QCoro::connect(home->desktopLogout(), home, [&finished] { finished = true; });
    QWidget* dialog = nullptr;
    // The assignment sits inside the polled condition, so the search is repeated until the dialog
    // exists and the pointer is then ready for use.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = halvio::test::findByName(&window, u"logout_confirm"_s)),
                             2000);
    if (answer.isEmpty())
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        halvio::test::click(halvio::test::findByName(dialog, answer));
    QTRY_VERIFY_WITH_TIMEOUT(finished, 3000);
    QCOMPARE(calls, signOuts);
    if (!snack.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(snackText(home), snack, 2000);
}

// ---- Against the backend ----

void HomeTest::badgesShowBackendCounts() {
    // Works in stages: read the counts before, insert rows of known make-up, compare the services,
    // then open a real shell and compare its badges. Steps must stay in this order, as later
    // numbers build on earlier rows.
    const halvio::test::BackendHarness harness;
    QVERIFY2(harness.valid(), "no backend fixture");
    auto& service = halvio::SupabaseService::instance();

    // New users mean that counts tied to one user can be compared exactly. New videos and
    // community updates also include rows from other users in the database, so those are compared
    // with a reading taken beforehand.
    const auto readerUser = harness.createUser(u"badges"_s);
    const auto otherUser = harness.createUser(u"sender"_s);
    QVERIFY(readerUser.valid() && otherUser.valid());
    const QString reader = readerUser.id;
    const QString other = otherUser.id;
    // Two days back falls outside the one-day window of the counts, so rows with this time must be
    // left out.
    const QString old = QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODateWithMs);
    auto insert = [&](const QString& table, const QJsonArray& rows) {
        const QJsonValue answer = harness.adminRest("POST", u"/rest/v1/"_s + table, rows);
        // This check returns from the lambda alone when it fails, and the test goes on. That is
        // why `currentTestFailed` is asked after the inserts.
        QVERIFY2(answer.isArray() && answer.toArray().size() == rows.size(),
                 QJsonDocument(answer.toObject()).toJson().constData());
    };

    // Before anything is counted a reader who follows nobody has no space updates.
    HALVIO_AWAIT_OK(signedIn,
                    halvio::test::processAccounts().signIn(readerUser.email, readerUser.password));
    QVERIFY(service.getCurrentUserId() == reader);
    HALVIO_AWAIT_OK(spacesBefore, halvio::test::processRoot().mainMenu().getMySpaceUpdatesCount());
    QCOMPARE(*spacesBefore.value, 0);
    HALVIO_AWAIT_OK(videosBefore, halvio::test::processRoot().homeApi().getNewVideosCount());
    HALVIO_AWAIT_OK(communityBefore,
                    halvio::test::processRoot().mainMenu().getCommunityUpdatesCount());

    // Bulk rows all carry the same columns. Counted: 3 unread notifications, 2 unread
    // messages, 1 new video.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    auto notice = [&](const QJsonValue& to, const QJsonValue& from, bool read) {
        return QJsonObject{{u"receiver_id"_s, to},
                           {u"sender_id"_s, from},
                           {u"read"_s, read},
                           {u"type"_s, u"follow"_s}};
    };
    // The first three rows count. The other three do not: one is already read, one was sent by the
    // reader to themselves, and one is addressed to the other user.
    insert(u"notifications"_s, {notice(reader, other, false), notice(reader, other, false),
                                notice(reader, QJsonValue::Null, false), // a system notice
                                notice(reader, other, true), notice(reader, reader, false),
                                notice(other, reader, false)});
    const QJsonValue chats =
        harness.adminRest("POST", u"/rest/v1/chats"_s,
                          QJsonArray{QJsonObject{{u"user1"_s, other}, {u"user2"_s, reader}}});
    // The chat's id is made by the backend and is needed by the message rows below.
    const QString chat = chats.toArray().first().toObject().value(u"id"_s).toString();
    QVERIFY2(!chat.isEmpty(), "no chat made");
    auto message = [&](const QString& from, const QString& to, const QJsonValue& readAt) {
        return QJsonObject{{u"chat_id"_s, chat},
                           {u"sender_id"_s, from},
                           {u"receiver_id"_s, to},
                           {u"read_at"_s, readAt}};
    };
    // Two rows count: from the other user to the reader and without a read time. The third has
    // been read and the fourth is the reader's own.
    insert(u"messages"_s,
           {message(other, reader, QJsonValue::Null), message(other, reader, QJsonValue::Null),
            message(other, reader, now), message(reader, other, QJsonValue::Null)});
    auto byAt = [](const QString& user, const QString& at) {
        return QJsonObject{{u"user_id"_s, user}, {u"created_at"_s, at}};
    };
    // One row counts. The second is two days old and the third is the reader's own video.
    insert(u"videos"_s, {byAt(other, now), byAt(other, old), byAt(reader, now)});
    // Followed authors' posts of the last day: 2 (the old one and the reader's own do not count).
    insert(u"followers"_s,
           {QJsonObject{
                {u"follower_id"_s, reader}, {u"following_id"_s, other}, {u"created_at"_s, now}},
            QJsonObject{
                {u"follower_id"_s, other}, {u"following_id"_s, reader}, {u"created_at"_s, now}}});
    insert(u"posts"_s, {byAt(other, now), byAt(other, now), byAt(other, old), byAt(reader, now)});
    if (QTest::currentTestFailed())
        return;

    HALVIO_AWAIT_OK(spaces, halvio::test::processRoot().mainMenu().getMySpaceUpdatesCount());
    QCOMPARE(*spaces.value, 2);
    // Two new posts of others and one new follower.
    HALVIO_AWAIT_OK(community, halvio::test::processRoot().mainMenu().getCommunityUpdatesCount());
    QCOMPARE(*community.value, *communityBefore.value + 3);

    HomePage home(halvio::test::processRoot()); // the backend's own sources, signed in
    home.setLayoutDirection(Qt::RightToLeft);
    home.resize(900, 700);
    home.show();
    QVERIFY(home.counters()->hasCountersTimer());
    // Returns an empty string for a hidden badge, so comparing with `QString()` below means that
    // the badge has gone.
    auto badge = [&home](const QString& name) {
        auto* label = home.findChild<QLabel*>(u"home_badge_"_s + name);
        return label && label->isVisible() ? label->text() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(badge(u"notifications"_s), u"3"_s, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(badge(u"chat"_s), u"2"_s, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(badge(u"vedio"_s), QString::number(*videosBefore.value + 1), 10000);
    halvio::test::saveScreenshot(&home, u"home_badges_from_backend"_s);

    // A notification arriving while the shell is open: the badge follows the live list at once
    // and the notification sound plays once.
    QTRY_VERIFY_WITH_TIMEOUT(home.counters()->notificationsPrimed(), 15000);
    QSignalSpy sounds(&halvio::SoundService::instance(), &halvio::SoundService::requested);
    insert(u"notifications"_s, {notice(reader, other, false)});
    QTRY_COMPARE_WITH_TIMEOUT(badge(u"notifications"_s), u"4"_s, 10000);
    // The sound service is shared by the process and may be asked for other sounds, so only
    // requests for the notification file are counted.
    const auto notificationSounds = [&sounds] {
        return std::count_if(sounds.cbegin(), sounds.cend(), [](const QList<QVariant>& args) {
            return args.value(0).toString() == u"sounds/notification.mp3"_s;
        });
    };
    QTRY_COMPARE_WITH_TIMEOUT(notificationSounds(), 1, 5000);

    // Opening the notifications marks the reader's read on the backend, then clears the badge;
    // nobody else's change.
    QTest::mouseClick(home.findChild<QToolButton*>(u"home_tab_notifications"_s), Qt::LeftButton);
    // The backend is updated before the badge clears, so once the badge is gone the rows can be
    // read without polling.
    QTRY_COMPARE_WITH_TIMEOUT(badge(u"notifications"_s), QString(), 10000);
    const auto unreadOf = [&harness](const QString& user) {
        return harness
            .adminRest("GET",
                       u"/rest/v1/notifications?select=id&read=eq.false&receiver_id=eq."_s + user)
            .toArray()
            .size();
    };
    // This query filters by receiver alone, so it also covers the reader's notice to themselves,
    // which the badge did not count. That row has to be marked read as well.
    QCOMPARE(unreadOf(reader), 0);
    QCOMPARE(unreadOf(other), 1);

    // Signed out, the counts that need a user give nothing and throw nothing.
    HALVIO_AWAIT_OK(signedOut, halvio::test::processAccounts().signOut());
    HALVIO_AWAIT_OK(chatsOut, halvio::test::processRoot().homeApi().getUnreadChatsCount());
    QCOMPARE(*chatsOut.value, 0);
    HALVIO_AWAIT_OK(videosOut, halvio::test::processRoot().homeApi().getNewVideosCount());
    QCOMPARE(*videosOut.value, 0);
    // Unlike the two counts above, this one has to end with an error when nobody is signed in.
    // Checking `timedOut` as well tells a real refusal from a call that did not come back.
    const auto notificationsOut =
        halvio::test::await(halvio::test::processRoot().notifications().unreadNotificationsCount());
    QVERIFY2(!notificationsOut.ok() && !notificationsOut.timedOut(),
             qPrintable(notificationsOut.describe()));
}

// Two clients' roots (an account switch builds the second) share no chats directory, no upload
// events and no support-inbox counts: what one tells, the other's screens never hear.
void HomeTest::rootsShareNoPerUserObjects() {
    // Builds two roots on two clients and compares by pointer: within one root the contexts must
    // hand out the same object, and between roots a different one. Events are then sent through
    // the first root while the second is listened to.
    const halvio::test::BackendHarness harness;
    QVERIFY2(harness.valid(), "no backend fixture");
    const auto clientA = harness.makeClient();
    const auto clientB = harness.makeClient();
    const auto a = halvio::AppServices::forClient(*clientA);
    const auto b = halvio::AppServices::forClient(*clientB);
    // The pictures' send dialog reads the root's own chats, whichever context it is reached from.
    QVERIFY(a->cards().chats && b->cards().chats);
    QVERIFY(a->cards().chats != b->cards().chats);
    QCOMPARE(a->postViews().chats, a->cards().chats);
    QCOMPARE(a->share().chats, a->cards().chats);
    // An upload the space composer tells of reaches this root's cards only.
    QCOMPARE(a->publishing().sheet.uploadEvents, a->cards().uploads);
    QSignalSpy heardA(a->cards().uploads, &halvio::UploadTracker::stream);
    QSignalSpy heardB(b->cards().uploads, &halvio::UploadTracker::stream);
    // Goes in through the publishing context and is heard through the cards' tracker, which shows
    // that the two are joined in one root. The spies can be read at once because the signal is
    // delivered inside this call.
    a->publishing().sheet.uploadEvents->notifyProgress(u"post"_s, u"file.pdf"_s, 0.5);
    QCOMPARE(heardA.size(), 1);
    QCOMPARE(heardB.size(), 0);
    QSignalSpy countedB(&b->supportMessages().unreadCountStream(),
                        &halvio::UnreadCountStream::counted);
    a->supportMessages().unreadCountStream().push(3);
    QCOMPARE(countedB.size(), 0);
}

// A root acts for its own client's user and keeps that session's blocks and mutes: a block made
// through one root is not in another's, and the next account signed in on the same client sees
// none of the first one's.
void HomeTest::eachRootActsForItsOwnSession() {
    const halvio::test::BackendHarness harness;
    QVERIFY2(harness.valid(), "no backend fixture");
    // `first` and `second` take turns on one client, `other` is signed in on a second client, and
    // the last two are the people being blocked and muted.
    const auto first = harness.createUser(u"session-first"_s);
    const auto second = harness.createUser(u"session-second"_s);
    const auto other = harness.createUser(u"session-other"_s);
    const auto blocked = harness.createUser(u"session-blocked"_s);
    const auto muted = harness.createUser(u"session-muted"_s);
    QVERIFY(first.valid() && second.valid() && other.valid() && blocked.valid() && muted.valid());
    halvio::test::SignedInClient mine(harness, first);
    halvio::test::SignedInClient theirs(harness, other);
    QVERIFY2(mine.ok() && theirs.ok(), qPrintable(mine.error() + theirs.error()));
    // Declared after the two signed-in clients, so these handles are released before the clients
    // are destroyed.
    const auto root = halvio::AppServices::forClient(mine.client());
    const auto otherRoot = halvio::AppServices::forClient(theirs.client());
    QCOMPARE(root->facade().getCurrentUserId().value_or(QString()), first.id);
    QCOMPARE(otherRoot->facade().getCurrentUserId().value_or(QString()), other.id);

    HALVIO_AWAIT_OK(block, root->socialGraph().blockUser(blocked.id));
    QVERIFY(root->socialGraph().isUserBlockedCached(blocked.id));
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/blocks?user_id=eq."_s + first.id).toArray();
    QCOMPARE(rows.size(), 1);
    QVERIFY(!otherRoot->socialGraph().isUserBlockedCached(blocked.id));
    // Asks for the state itself, not just the cached answer above, so the separation does not rest
    // on the other root's cache still being empty.
    HALVIO_AWAIT_OK(byOther, otherRoot->socialGraph().isBlockedByCurrentUser(blocked.id));
    QVERIFY(!*byOther.value);
    const QString stories = u"stories"_s;
    HALVIO_AWAIT_OK(mute, root->socialGraph().setUserContentMuted(muted.id, stories, true));
    QVERIFY(*mute.value);
    QVERIFY(root->facade().contentMutedUserIdsCache.value(stories).contains(muted.id));
    QVERIFY(!otherRoot->facade().contentMutedUserIdsCache.value(stories).contains(muted.id));
    // A made-up entry that no backend row stands behind. It is planted to show further down that
    // changing the account empties this set.
    const QSet<QString> hidden{u"hidden-by-first"_s};
    root->facade().hiddenChatIdsNotifier.set(hidden);
    // The own row, private address included, is in this root's profile cache only.
    HALVIO_AWAIT_OK(cached, root->accounts().ensureProfileCached(first.id));
    QCOMPARE(root->accounts().profileCache().value().value(first.id).email, first.email);
    QVERIFY(!otherRoot->accounts().profileCache().value().contains(first.id));

    HALVIO_AWAIT_OK(out, mine.client().auth().signOut(halvio::supabase::SignOutScope::Local));
    // Polled, because the cache reacts to the sign-out on its own time. The muted ids and the
    // profiles are then read without waiting, so they have to be cleared no later than the blocks.
    QTRY_VERIFY(!root->socialGraph().isUserBlockedCached(blocked.id));
    QVERIFY(root->facade().contentMutedUserIdsCache.isEmpty());
    QVERIFY(root->accounts().profileCache().value().isEmpty());
    HALVIO_SIGN_IN(mine.client(), second);
    QCOMPARE(root->facade().getCurrentUserId().value_or(QString()), second.id);
    QVERIFY(!root->accounts().profileCache().value().contains(first.id));
    QTRY_VERIFY(root->facade().hiddenChatIdsNotifier.value().isEmpty());
    // Keeps watching for half a second after the second sign-in, so a late answer meant for the
    // first user cannot slip back into the cache unnoticed.
    QVERIFY(halvio::test::staysTrue(
        [&] { return !root->socialGraph().isUserBlockedCached(blocked.id); },
        std::chrono::milliseconds(500)));
    HALVIO_AWAIT_OK(mutedNow, root->socialGraph().getContentMutedUserIds(stories));
    QVERIFY(!mutedNow.value->contains(muted.id));
    QVERIFY(mine.settle());
    QVERIFY(theirs.settle());
}

// Shells made and destroyed while their counts and presence start are still in flight: the
// loads end without touching them, and each start is followed by its shell's stop, so the
// user's row ends offline once their steps have run.
void HomeTest::shellGoneWhileItsLoadsRun() {
    // Creates three shells one after another and deletes each while its start may still be
    // running, then waits for the queued presence steps and reads the user's row from the backend.
    const halvio::test::BackendHarness harness;
    QVERIFY2(harness.valid(), "no backend fixture");
    auto& accounts = halvio::test::processAccounts();
    const auto user = harness.createUser(u"gone"_s);
    QVERIFY(user.valid());
    HALVIO_AWAIT_OK(signedIn, accounts.signIn(user.email, user.password));
    QList<QPointer<HomePage>> shells;
    for (int i = 0; i < 3; ++i) {
        auto* home = new HomePage(halvio::test::processRoot());
        shells.append(home);
        home->show();
        // Waits 0, 20 and 40 ms, so the three shells are destroyed at different points of their
        // start.
        QTest::qWait(i * 20);
        delete home;
    }
    QVERIFY(std::all_of(shells.begin(), shells.end(), [](const auto& s) { return s.isNull(); }));
    // Deleting a shell does not wait for its presence stop. The steps have to be awaited before
    // the state and the row mean anything.
    HALVIO_AWAIT_OK(stepsRun, HomePage::afterPresenceSteps());
    QVERIFY(!halvio::test::processRoot().presence().isStarted());
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/user_presence?user_id=eq."_s + user.id).toArray();
    // Three starts and stops must leave one row for the user, not one for each shell.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()[u"status"_s].toString(), u"offline"_s);
    HALVIO_AWAIT_OK(signedOut, accounts.signOut());
}

void HomeTest::usersDirectoryFillsTheCentre_data() {
    // 1400 gives the desktop layout, 800 and 500 the narrow one.
    QTest::addColumn<int>("width");
    QTest::newRow("1400") << 1400;
    QTest::newRow("800") << 800;
    QTest::newRow("500") << 500;
}

// The directory takes the centre's width (all of it in the narrow layout, up to the centre's
// bound on the desktop) rather than its own size hint, and its cards fit without a sideways
// scroll bar.
void HomeTest::usersDirectoryFillsTheCentre() {
    QFETCH(int, width);
    const halvio::test::BackendHarness harness;
    QVERIFY2(harness.valid(), "no backend fixture");
    const auto user = harness.createUser(u"directory"_s);
    QVERIFY(user.valid());
    HALVIO_AWAIT_OK(signedIn, halvio::test::processAccounts().signIn(user.email, user.password));
    {
        // Lives in its own block, so the shell is destroyed before the sign-out at the end of the
        // test.
        HomePage home(halvio::test::processRoot());
        home.setLayoutDirection(Qt::RightToLeft);
        home.resize(width, 800);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        home.handleTabSelection(halvio::HomeSlots::index(halvio::HomeSlot::Users), true);
        QWidget* slot = home.pageSlot(halvio::HomeSlot::Users);
        QTRY_VERIFY(slot->isVisible());
        halvio::UsersPage* page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = slot->findChild<halvio::UsersPage*>()) != nullptr, 5000);
        // Loading must have ended with at least one user listed. With an empty list the card
        // checks below would pass without looking at a card.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->visibleUserIds().isEmpty(), 20000);
        QTest::qWait(50);
        // On the desktop the centre gets what the sidebar and the account panel leave of the
        // window, capped at its maximum width. In the narrow layout it gets the full width.
        const int expected =
            home.isDesktopLayout()
                ? std::min<int>(HomePage::kCentreMaxWidth,
                                width - HomePage::kSidebarWidth - HomePage::kAccountPanelWidth)
                : home.width();
        QCOMPARE(slot->width(), expected);
        QVERIFY2(page->width() >= expected - 2, qPrintable(QString::number(page->width())));
        QScrollArea* list = page->scrollArea();
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        for (QWidget* card : page->findChildren<QWidget*>(u"userCard"_s)) {
            if (!card->isVisible())
                continue;
            // Cards are nested inside the scrolled content, so their position is mapped to the
            // viewport before it is compared with the visible width.
            const QRect shown(card->mapTo(list->viewport(), QPoint(0, 0)), card->size());
            QVERIFY(shown.left() >= 0 && shown.right() <= list->viewport()->width());
        }
        halvio::test::saveScreenshot(&home, u"home_users_"_s + QString::number(width));
    }
    HALVIO_AWAIT_OK(signedOut, halvio::test::processAccounts().signOut());
}

namespace {

// Sets the mode that widgets listen to and then the application's own theme. The two have to be
// changed together, since a widget may take its colours from either.
void useTheme(bool dark) {
    halvio::themeModeNotifier().set(dark ? halvio::ThemeMode::Dark : halvio::ThemeMode::Light);
    halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                        : halvio::AppTheme::getLightTheme(u"default"_s));
}

// How far (in grey levels) the most distinct pixel of `area` is from `background`: text or an
// icon drawn in the background's own colour scores about 0.
int standOut(const QImage& shot, const QRect& area, const QColor& background) {
    int best = 0;
    // Clipping keeps the pixel reads inside the image. An area entirely outside it leaves an empty
    // rectangle and a score of 0, which fails the checks that ask for more than 50.
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = qMax(best, qAbs(qGray(shot.pixel(x, y)) - qGray(background.rgb())));
    return best;
}

// Grey levels run from 0 to 255, and 128 splits them in half.
bool looksDark(const QColor& c) {
    return qGray(c.rgb()) < 128;
}

} // namespace

void HomeTest::panelsFollowTheTheme_data() {
    QTest::addColumn<bool>("builtDark");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false << false;
    QTest::newRow("dark") << true << true;
    // The shell is not rebuilt when it lies under a pushed page: the panels follow by
    // themselves.
    QTest::newRow("switched to dark") << false << true;
    QTest::newRow("switched to light") << true << false;
}

// Builds the shell in one theme, changes to the other while it is shown, and judges the result
// from grabbed pixels. For the light and dark rows the second change sets the same theme again, so
// the same checks serve as a plain look at that theme.
void HomeTest::panelsFollowTheTheme() {
    QFETCH(bool, builtDark);
    QFETCH(bool, dark);
    // The destructor brings back the light theme even when a check returns early. As it is
    // declared before the pages, it runs after they have been destroyed.
    struct Restore {
        ~Restore() { useTheme(false); }
    } restore;
    useTheme(builtDark);
    HomePage home(halvio::test::processRoot());
    home.setLayoutDirection(Qt::RightToLeft);
    home.resize(1400, 900);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    useTheme(dark);
    // Handles queued events, such as style and repaint requests, before the widgets are grabbed.
    QCoreApplication::processEvents();

    // Every entry of the account panel: a background of the theme, and its title, subtitle,
    // picture and chevron standing out from it.
    for (const QString& name :
         {u"account_panel_settings"_s, u"account_panel_pages"_s, u"account_panel_logout"_s}) {
        auto* tile = halvio::test::findByName(&home, name);
        QVERIFY2(tile, qPrintable(name));
        const QImage shot = tile->grab().toImage();
        // A point in the middle near the top edge, clear of the labels, stands for the tile's
        // background.
        const QColor background = shot.pixelColor(shot.width() / 2, 3);
        QVERIFY2(looksDark(background) == dark, qPrintable(name));
        const auto labels = tile->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        QVERIFY(labels.size() >= 3);
        for (QLabel* label : labels) {
            const QRect area = label->geometry();
            // The picture sits on its own box; compare it with the box's fill.
            const QColor under = label->pixmap().isNull() || label->width() != 42
                                     ? background
                                     : shot.pixelColor(area.left() + 4, area.center().y());
            // The area is trimmed by 5 pixels on each side, so that edges and corners around the
            // label do not count as its content.
            QVERIFY2(standOut(shot, area.adjusted(5, 5, -5, -5), under) > 50,
                     qPrintable(name + u": "_s + label->text()));
        }
    }
    auto* header = halvio::test::findByName(&home, u"account_panel_header"_s);
    const QImage headerShot = header->grab().toImage();
    auto* title = halvio::test::findByName(&home, u"account_panel_title"_s);
    // The title's geometry is relative to its parent and is used directly on the header's picture,
    // so the title has to stay a direct child of the header.
    QVERIFY(standOut(headerShot, title->geometry(), headerShot.pixelColor(2, 2)) > 50);

    // The sidebar's entries likewise.
    auto* entry = halvio::test::findByName(&home, u"home_sidebar_entry_3"_s);
    QWidget* column = entry->parentWidget(); // the entries are see-through on the column
    const QImage columnShot = column->grab().toImage();
    const QColor columnBackground =
        columnShot.pixelColor(entry->geometry().left() + 2, entry->geometry().center().y());
    QCOMPARE(looksDark(columnBackground), dark);
    // These labels may be nested, so their position is mapped to the column whose picture is being
    // read.
    for (QLabel* label : entry->findChildren<QLabel*>())
        QVERIFY(standOut(columnShot, QRect(label->mapTo(column, QPoint()), label->size()),
                         columnBackground) > 50);

    if (builtDark == dark)
        halvio::test::saveScreenshot(&home, dark ? u"home_1400_dark"_s : u"home_1400_light"_s);

    // The sign-in page's field icons follow the theme as well (they stayed black).
    halvio::LoginPage login(halvio::test::processAccounts());
    login.resize(1000, 800);
    // The shell's checks ended in the target theme. Going back to the starting one before the page
    // is shown puts it through the same change while visible.
    useTheme(builtDark);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    useTheme(dark);
    QCoreApplication::processEvents();
    for (const QString& name : {u"login_email"_s, u"login_password"_s}) {
        auto* edit = halvio::test::findByName<QLineEdit>(&login, name);
        QVERIFY2(edit, qPrintable(name));
        const QImage shot = edit->grab().toImage();
        const QColor fill = shot.pixelColor(shot.width() / 2, 3);
        // The start of the field (right side in this direction) holds the icon.
        const QRect iconArea = edit->isRightToLeft()
                                   ? QRect(shot.width() - 36, 0, 36, shot.height())
                                   : QRect(0, 0, 36, shot.height());
        // The strip of 36 pixels at the field's start holds the icon. A black icon on a dark fill
        // would score close to 0 here.
        QVERIFY2(standOut(shot, iconArea, fill) > 50, qPrintable(name));
    }
    if (builtDark == dark && dark)
        halvio::test::saveScreenshot(&login, u"login_dark"_s);
}

// Supplies the program's entry point for this class. The generated `.moc` file is included after
// it because the `Q_OBJECT` class is defined in a source file, not in a header.
HALVIO_TEST_MAIN(HomeTest)
#include "home_test.moc"
