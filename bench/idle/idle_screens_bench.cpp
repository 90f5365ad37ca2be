// Wake-ups and CPU of each screen left alone (bench/idle/idle_screens.sh starts the backend):
// the real root widget of a signed-in user opens one screen after another, lets it load, then
// counts over the measured seconds the process's wake-ups (voluntary and forced context
// switches of all its threads, from /proc), the UI thread's alone, the CPU time, and which
// timers fired and which animations ran, so a screen that wakes shows who wakes it.
//
// The measured seconds are spent in a plain event loop ended by one timer (one wake-up of its
// own); nothing polls.

#include "app/accounts/accounts_api.h"
#include "app/accounts/login_page.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/home/home_page.h"
#include "app/home/home_slot.h"
#include "app/home/my_app.h"
#include "app/main_menu/main_menu_page.h"
#include "app/offline/offline_settings.h"
#include "platform/device/connectivity.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QMainWindow>
#include <QMap>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Context switches of one thread (voluntary: it slept and was woken; forced: preempted).
long switchesOf(const QString& statusPath) {
    // A thread can end between the listing of the folder and this open; it then counts as 0.
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    long total = 0;
    // The prefixes are tested at the start of the line, so the voluntary one does not match the
    // nonvoluntary line as well. Lines with 120 and 5 add up to 125.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    return total;
}

// Running totals since the threads and the process began, so one Sample says little by itself: the
// figures come from subtracting an earlier one from a later one.
struct Sample {
    long allThreads = 0;
    long uiThread = 0;
    QMap<QString, long> byThread; // thread name → switches
    double cpuMs = 0;
};

// Reads /proc/self/task, which has one folder per living thread, named by its thread id. The
// reading itself costs some CPU time, so it is done only at the two ends of a measurement.
Sample sample() {
    Sample s;
    const QString self = u"/proc/self/task"_s;
    // On Linux the main thread's id equals the process id, and QApplication is created on the main
    // thread, so this folder is the UI thread's.
    const QString ui = QString::number(::getpid());
    for (const QString& tid : QDir(self).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const long n = switchesOf(self + u'/' + tid + u"/status"_s);
        s.allThreads += n;
        if (tid == ui)
            s.uiThread = n;
        // The kernel ends the name with a line break, which is trimmed off. A thread whose name
        // cannot be read goes by its id.
        QFile comm(self + u'/' + tid + u"/comm"_s);
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : tid;
        // Threads that share a name are pooled: two of one name with 3 and 4 switches show as 7.
        s.byThread[name] += n;
    }
    // This clock adds up the CPU time of the process's threads and stands still while they sleep.
    // One second and 250,000,000 ns become 1250 ms.
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    s.cpuMs = double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
    return s;
}

// Gives the class name, with the object name in brackets if there is one, as in QTimer(refresh). A
// null object gives a dash, so callers can pass a parent without checking it.
QString describe(const QObject* o) {
    if (!o)
        return u"-"_s;
    QString text = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty())
        text += u'(' + o->objectName() + u')';
    return text;
}

// Counts timer events by receiver (a QTimer by its owner) while on.
class TimerCensus : public QObject {
public:
    // Off while a screen opens and loads, so fired holds only the timers of the measured seconds.
    bool on = false;
    QMap<QString, int> fired;

protected:
    // Installed on the application object, so it sees the events of the UI thread's objects before
    // they do. It only counts, and passes each event on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (on && event->type() == QEvent::Timer) {
            QString who = describe(watched);
            // A QTimer receives its own timer event, so its class name would not tell whose it is.
            // The interval, the parent and the parent's parent are added to make it findable.
            if (auto* timer = qobject_cast<QTimer*>(watched))
                who += u" every %1 ms of "_s.arg(timer->interval()) + describe(watched->parent()) +
                       u" in "_s +
                       describe(watched->parent() ? watched->parent()->parent() : nullptr);
            ++fired[who];
        }
        return QObject::eventFilter(watched, event);
    }
};

// The animations running anywhere in the program's widgets, by owner.
QStringList runningAnimations() {
    // Looks through hidden windows and widgets too, since an animation can keep running, and
    // waking the program, without being seen. Whatever findChildren returns has a parent; the
    // shown or hidden mark is added only when that parent is a widget, which is also what makes
    // the cast valid.
    QStringList out;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>())
            if (a->state() == QAbstractAnimation::Running)
                out << describe(a) + u" of "_s + describe(a->parent()) +
                           (a->parent() && !a->parent()->isWidgetType()
                                ? QString()
                                : (static_cast<QWidget*>(a->parent())->isVisible()
                                       ? u" (shown)"_s
                                       : u" (hidden)"_s));
    return out;
}

// The thread sleeps in the loop until an event comes. QTest::qWait would not do here: it wakes
// again and again to process events, and those wake-ups would be counted as the screen's.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Set before the preferences are cleared and the first files are opened, so both happen under
    // Qt's test folders.
    QStandardPaths::setTestModeEnabled(true);
    halvio::PreferenceStore::instance().clear();
    halvio::SecureStore::useInMemoryBackend();
    halvio::AppTheme::apply(app, halvio::AppTheme::getLightTheme(u"default"_s));
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    const int settleMs = 3000;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr,
                     "no backend: set HALVIO_TEST_BACKEND_DIR (bench/idle/idle_screens.sh)\n");
        return 2;
    }
    // Eight random hex digits keep the usernames apart from those of an earlier run against the
    // same backend.
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(8);
    // Two users are needed because the profile is measured twice, as its owner sees it and as a
    // visitor does.
    const auto me = harness.createUser(u"bench-idle-me"_s, {{u"name"_s, u"ساكن"_s}});
    const auto other = harness.createUser(u"bench-idle-other"_s, {{u"name"_s, u"جار"_s}});
    if (!me.valid() || !other.valid())
        return 2;
    const QString myName = u"idle_me_"_s + suffix;
    const QString otherName = u"idle_other_"_s + suffix;
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + me.id,
                      QJsonObject{{u"username"_s, myName}});
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + other.id,
                      QJsonObject{{u"username"_s, otherName}});
    QString postId;
    for (const auto& author : {me, other}) {
        QJsonArray rows;
        for (int i = 0; i < 20; ++i)
            rows.append(QJsonObject{{u"user_id"_s, author.id},
                                    {u"content"_s, u"منشور هادئ %1 #سكون"_s.arg(i)}});
        const QJsonArray made = harness.adminRest("POST", u"/rest/v1/posts"_s, rows).toArray();
        if (made.isEmpty())
            return 2;
        // Overwritten on each pass, so it ends as a post of the other user, who comes second: the
        // post page shows somebody else's post.
        postId = made.first()[u"id"_s].toString();
    }
    // A space and a community of the other user's, five posts in each.
    const QJsonArray space =
        harness
            .adminRest("POST", u"/rest/v1/spaces"_s,
                       QJsonObject{{u"owner_id"_s, other.id}, {u"name"_s, u"مساحة هادئة"_s}})
            .toArray();
    const QJsonArray community =
        harness
            .adminRest("POST", u"/rest/v1/communities"_s,
                       QJsonObject{{u"owner_id"_s, other.id}, {u"name"_s, u"مجتمع هادئ"_s}})
            .toArray();
    if (space.isEmpty() || community.isEmpty())
        return 2;
    const QString spaceId = space.first()[u"id"_s].toString();
    const QString communityId = community.first()[u"id"_s].toString();
    // Each row names both places and sets the one it does not belong to as null. That gives the
    // ten objects the same keys, which a bulk insert in the PostgREST manner expects.
    QJsonArray placed;
    for (int i = 0; i < 5; ++i) {
        placed.append(QJsonObject{{u"user_id"_s, other.id},
                                  {u"space_id"_s, spaceId},
                                  {u"community_id"_s, QJsonValue::Null},
                                  {u"content"_s, u"منشور هادئ في المساحة %1"_s.arg(i)}});
        placed.append(QJsonObject{{u"user_id"_s, other.id},
                                  {u"space_id"_s, QJsonValue::Null},
                                  {u"community_id"_s, communityId},
                                  {u"content"_s, u"منشور هادئ في المجتمع %1"_s.arg(i)}});
    }
    if (!harness.adminRest("POST", u"/rest/v1/posts"_s, placed).isArray())
        return 2;
    // Fixes the reported connection as wifi, so the result does not depend on the network of the
    // machine.
    halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    // Sends the reachability probe to the test backend and not to an outside host.
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    halvio::BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // The client has to exist before the sign-in, and both come before the root widget is built,
    // so that it starts with a signed-in user.
    if (!halvio::test::await(halvio::SupabaseService::initializeClient(settings)).ok())
        return 2;
    if (!halvio::test::await(halvio::test::processAccounts().signIn(me.email, me.password)).ok())
        return 2;

    QMainWindow window;
    window.setLayoutDirection(Qt::RightToLeft);
    // The window takes ownership of root; the pointer is kept for its router.
    auto* root = new halvio::MyApp;
    window.setCentralWidget(root);
    window.resize(1400, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    auto* nav = window.findChild<halvio::Navigator*>(u"rootNavigator"_s);
    halvio::HomePage* home = nullptr;
    // The assignment inside the condition is meant: home is set by the poll that finds it. nav was
    // looked up before the wait and is checked here as well, so both can be used from here on.
    if (!QTest::qWaitFor([&] { return (home = window.findChild<halvio::HomePage*>()); }, 30000) ||
        !nav)
        return 2;

    TimerCensus census;
    app.installEventFilter(&census);

    // The name is what the table prints and what HALVIO_IDLE_ONLY selects by. open is kept as a
    // function because it runs much later, when the screen's turn comes.
    struct Screen {
        QString name;
        std::function<void()> open;
    };
    // The order matters at the end: the login page signs the user out, and the screens before it
    // need the session. The functions take home by reference, because the loop below may point it
    // at a new shell before calling them.
    QList<Screen> screens;
    // Opens nothing: the shell that the loop has just returned to is the screen.
    screens.append({u"home shell"_s, [] {}});
    // index and info are copied into the function, since both are gone by the time it runs.
    for (const auto& info : halvio::HomeSlots::table()) {
        const int index = halvio::HomeSlots::index(info.slot);
        if (info.slot == halvio::HomeSlot::Settings)
            continue; // pushes the settings screen, measured as a page below
        screens.append({u"home slot %1"_s.arg(index), [&home, index, info] {
                            if (info.slot == halvio::HomeSlot::Notifications)
                                home->openNotifications();
                            else if (info.section)
                                home->navigateToExtraSection(index, false);
                            else
                                home->handleTabSelection(index);
                        }});
    }
    screens.append({u"post page"_s, [&] {
                        halvio::pushRoute(home, halvio::Route::Post, {{u"id"_s, postId}});
                    }});
    screens.append({u"own profile"_s, [&] {
                        halvio::pushRoute(home, halvio::Route::Username, {{u"username"_s, myName}});
                    }});
    screens.append(
        {u"other profile"_s, [&] {
             halvio::pushRoute(home, halvio::Route::Username, {{u"username"_s, otherName}});
         }});
    screens.append({u"hashtag page"_s, [&] {
                        halvio::pushRoute(home, halvio::Route::Hashtag, {{u"tag"_s, u"سكون"_s}});
                    }});
    screens.append({u"space page"_s, [&] {
                        halvio::pushRoute(home, halvio::Route::Space, {{u"id"_s, spaceId}});
                    }});
    screens.append({u"community page"_s, [&] {
                        halvio::pushRoute(home, halvio::Route::Community, {{u"id"_s, communityId}});
                    }});
    screens.append({u"chat"_s, [&] {
                        halvio::ScreenOpener::of(home).openChat(home, other.id, u"جار"_s, {});
                    }});
    // Pushed from the main menu, the profile and the settings: each on the root's opener.
    const auto opener = [&home]() -> halvio::ScreenOpener& {
        // Looked up at each call, so it belongs to the shell that home points to then.
        return halvio::ScreenOpener::of(home);
    };
    screens.append({u"studio analytics"_s, [&] { opener().openStudioAnalytics(home); }});
    screens.append({u"earnings"_s, [&] { opener().openEarnings(home); }});
    screens.append({u"activity log"_s, [&] { opener().openActivityLog(home); }});
    screens.append(
        {u"user statistics"_s, [&] { opener().openUserStatistics(home, me.id, u"ساكن"_s); }});
    screens.append({u"user awards"_s, [&] { opener().openUserAwards(home, me.id); }});
    screens.append({u"user levels"_s, [&] { opener().openUserLevels(home, me.id); }});
    screens.append({u"user badges"_s, [&] { opener().showUserBadges(home, me.id, u"ساكن"_s); }});
    screens.append({u"verify account"_s, [&] { opener().openVerifyAccount(home); }});
    screens.append({u"notes search"_s, [&] { opener().openNotesSearch(home); }});
    // Every tool tile of the main menu.
    for (const auto& tool : halvio::MainMenuPage::toolEntries())
        screens.append({u"tool "_s + tool.label,
                        [&, label = tool.label] { opener().openPersonalTool(home, label); }});
    // These pages take no parameters. name and route are copied, because the list they come from
    // is a temporary.
    for (const auto& [name, route] : {std::pair{u"about us"_s, halvio::Route::AboutUs},
                                      std::pair{u"help center"_s, halvio::Route::HelpCenter},
                                      std::pair{u"privacy policy"_s, halvio::Route::PrivacyPolicy},
                                      std::pair{u"contact us"_s, halvio::Route::ContactUs}})
        screens.append({name, [&, route] { halvio::pushRoute(home, route, {}); }});
    screens.append(
        {u"settings"_s,
         [&] { home->handleTabSelection(halvio::HomeSlots::index(halvio::HomeSlot::Settings)); }});
    // As the menu's sign-out does: the session ends, then the start route shows the login page.
    screens.append({u"login page"_s, [&] {
                        (void)halvio::test::await(halvio::test::processAccounts().signOut());
                        // This condition accepts no page, so the popping does not stop at the root
                        // page as it does between the other screens.
                        nav->popUntil([](QWidget*) { return false; });
                        root->router().go(halvio::routes::home);
                        // Only a notice: the measurement goes on with whatever is shown, and the
                        // line in the output tells the reader not to take it for the login page.
                        if (!window.findChild<halvio::LoginPage*>())
                            std::printf("the login page did not open\n");
                    }});

    // Exact screen names separated by commas, for example "chat,settings"; a space after the comma
    // would become part of the name. Skipping empty parts makes an unset variable an empty list,
    // which measures every screen, where one empty name would match none.
    const QStringList only =
        qEnvironmentVariable("HALVIO_IDLE_ONLY").split(u',', Qt::SkipEmptyParts);
    std::printf("%-16s %9s %9s %9s  %s\n", "screen", "wakes/s", "ui/s", "cpu %", "who woke it");
    int over = 0;
    for (const Screen& screen : screens) {
        if (!only.isEmpty() && !only.contains(screen.name))
            continue;
        // Closes what the last screen opened before the next one starts; otherwise pages would
        // pile up and their timers would be charged to the wrong screen.
        root->router().go(halvio::routes::home);
        nav->popUntil([nav](QWidget* page) { return page == nav->rootPage(); });
        // Gives the closing pages time to finish and the shell time to appear before home is
        // looked up again.
        spin(300);
        // The shell is built anew when the user changes: take the one shown now.
        for (auto* shown : window.findChildren<halvio::HomePage*>())
            if (shown->isVisible())
                home = shown;
        screen.open();
        // The loading happens here, with the census still off, so its requests and first paints
        // are not taken for idle work.
        spin(settleMs);
        // The counts of the screen before are dropped, then the census is switched on just ahead
        // of the first sample, so that timers and switches cover the same seconds.
        census.fired.clear();
        census.on = true;
        const Sample before = sample();
        spin(seconds * 1000);
        const Sample after = sample();
        census.on = false;
        // Switches per second over the whole process: 30 more after 10 seconds is 3.0.
        const double wakes = double(after.allThreads - before.allThreads) / seconds;
        const double ui = double(after.uiThread - before.uiThread) / seconds;
        // CPU milliseconds as a percentage of the elapsed time: 50 ms in 10 seconds is 50 / 100 =
        // 0.5. Several busy threads together can exceed 100.
        const double cpu = (after.cpuMs - before.cpuMs) / (seconds * 10.0);
        if (wakes >= 2)
            ++over;
        QStringList who;
        // A timer that fired once is left out. That also hides the one that ends the measured
        // wait.
        for (auto it = census.fired.cbegin(); it != census.fired.cend(); ++it)
            if (it.value() >= 2)
                who << u"%1×%2"_s.arg(it.value()).arg(it.key());
        for (auto it = after.byThread.cbegin(); it != after.byThread.cend(); ++it) {
            // A thread name that was not there in the first sample counts from 0, so a thread
            // started during the measurement shows all its switches.
            const long d = it.value() - before.byThread.value(it.key());
            if (d >= 2)
                who << u"thread %1: %2"_s.arg(it.key()).arg(d);
        }
        // Looked up once, after the measured seconds, so it lists what is still running then and
        // not an animation that came and went.
        for (const QString& a : runningAnimations())
            who << u"running "_s + a;
        std::printf("%-16s %9.1f %9.1f %9.2f  %s\n", qPrintable(screen.name), wakes, ui, cpu,
                    qPrintable(who.join(u"; "_s)));
        // Each screen takes several seconds, so its line is pushed out at once; output into a pipe
        // or a file would otherwise be held back.
        std::fflush(stdout);
    }
    // The count is for the reader only: screens over the mark do not change the exit status.
    std::printf("%d screen(s) at or over 2 wake-ups a second, %d s each after %d ms to load\n",
                over, seconds, settleMs);
    // Takes the root widget out of the window and has Qt delete it, so root, nav and home must not
    // be used after this.
    window.setCentralWidget(nullptr);
    return 0;
}
