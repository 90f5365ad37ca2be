// Memory across pages opened and closed (bench/pages/pages_freed.sh starts the backend): in the
// real root widget of a signed-in user, each round opens another author's profile by its link,
// waits for its posts, goes back, then opens one of that author's posts, waits for its card and
// goes back. After every round it reads the resident memory, the heap in use and the number of
// live widgets; a popped page that stays alive, or what it loaded, shows as growth.
//
// Waits are event-driven (the loop sleeps until the next event), not timed polls.

#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/supabase_service.h"
#include "app/home/home_page.h"
#include "app/home/my_app.h"
#include "app/offline/offline_settings.h"
#include "app/post_card/post_card.h"
#include "app/profiles/profile_page.h"
#include "platform/device/connectivity.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

long residentKiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

long heapInUseKiB() {
    const struct mallinfo2 info = ::mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// Sleeps in the event loop until the next event, until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        int(std::min<qint64>(100, deadline.remainingTime())));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

template <typename T> T* shown(QWidget* window) {
    for (T* w : window->findChildren<T*>())
        if (w->isVisible())
            return w;
    return nullptr;
}

struct Reading {
    long rss = 0;
    long heap = 0;
    int widgets = 0;
};

Reading read() {
    return {residentKiB(), heapInUseKiB(), int(QApplication::allWidgets().size())};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QStandardPaths::setTestModeEnabled(true);
    halvio::PreferenceStore::instance().clear();
    halvio::SecureStore::useInMemoryBackend();
    halvio::AppTheme::apply(app, halvio::AppTheme::getLightTheme(u"default"_s));
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr,
                     "no backend: set HALVIO_TEST_BACKEND_DIR (bench/pages/pages_freed.sh)\n");
        return 2;
    }
    const auto reader = harness.createUser(u"bench-pages-reader"_s);
    const QList<halvio::test::BackendHarness::User> authors =
        harness.createUsers(u"bench-pages-author"_s, rounds);
    if (!reader.valid())
        return 2;
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(8);
    QStringList names, postIds;
    for (int i = 0; i < authors.size(); ++i) {
        if (!authors[i].valid())
            return 2;
        const QString name = u"pages_%1_%2"_s.arg(suffix).arg(i);
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + authors[i].id,
                          QJsonObject{{u"username"_s, name}});
        QJsonArray rows;
        for (int p = 0; p < 10; ++p)
            rows.append(QJsonObject{{u"user_id"_s, authors[i].id},
                                    {u"content"_s, u"منشور %1 للكاتب %2"_s.arg(p).arg(i)}});
        const QJsonArray made = harness.adminRest("POST", u"/rest/v1/posts"_s, rows).toArray();
        if (made.isEmpty())
            return 2;
        names << name;
        postIds << made.first()[u"id"_s].toString();
    }
    halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    halvio::BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    if (!halvio::test::await(halvio::SupabaseService::initializeClient(settings)).ok())
        return 2;
    if (!halvio::test::await(halvio::AccountsApi::instance().signIn(reader.email, reader.password))
             .ok())
        return 2;

    QMainWindow window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* root = new halvio::MyApp;
    window.setCentralWidget(root);
    window.resize(1100, 820);
    window.show();
    auto* nav = window.findChild<halvio::Navigator*>(u"rootNavigator"_s);
    if (!nav || !waitUntil([&] { return shown<halvio::HomePage>(&window) != nullptr; }))
        return 2;

    QList<Reading> readings;
    int stayedAlive = 0;
    std::printf("%6s %10s %10s %8s\n", "round", "rss KiB", "heap KiB", "widgets");
    for (int round = 0; round < rounds; ++round) {
        halvio::HomePage* home = shown<halvio::HomePage>(&window);
        if (!home)
            return 1;
        // A profile by its link, as a tapped name opens it.
        halvio::pushRoute(home, halvio::Route::Username, {{u"username"_s, names[round]}});
        halvio::ProfilePage* profile = nullptr;
        if (!waitUntil([&] {
                profile = shown<halvio::ProfilePage>(&window);
                return profile && profile->completedLoads() > 0 && profile->posts().size() == 10;
            })) {
            std::fprintf(stderr, "round %d: the profile did not load\n", round);
            return 1;
        }
        QPointer<halvio::ProfilePage> profileGuard = profile;
        nav->goBack();
        if (!waitUntil([&] { return !profileGuard; }, 5000))
            ++stayedAlive;

        // One of that author's posts by its link.
        home = shown<halvio::HomePage>(&window);
        if (!home)
            return 1;
        halvio::pushRoute(home, halvio::Route::Post, {{u"id"_s, postIds[round]}});
        halvio::PostCard* card = nullptr;
        if (!waitUntil([&] { return (card = shown<halvio::PostCard>(&window)) != nullptr; })) {
            std::fprintf(stderr, "round %d: the post did not open\n", round);
            return 1;
        }
        QPointer<halvio::PostCard> cardGuard = card;
        nav->goBack();
        if (!waitUntil([&] { return !cardGuard; }, 5000))
            ++stayedAlive;
        waitUntil([] { return false; }, 200); // replies still in flight land
        const Reading now = read();
        readings.append(now);
        if (round == 0 || (round + 1) % 10 == 0 || round == rounds - 1)
            std::printf("%6d %10ld %10ld %8d\n", round + 1, now.rss, now.heap, now.widgets);
        std::fflush(stdout);
    }
    const Reading first = readings.first();
    const Reading last = readings.last();
    long peak = first.rss;
    for (const Reading& r : readings)
        peak = std::max(peak, r.rss);
    std::printf("after %d profiles and %d post pages opened and closed (growth since round 1):\n",
                rounds, rounds);
    std::printf("resident memory: %+ld KiB (highest %+ld KiB)\n", last.rss - first.rss,
                peak - first.rss);
    std::printf("heap in use:     %+ld KiB\n", last.heap - first.heap);
    std::printf("live widgets:    %+d\n", last.widgets - first.widgets);
    std::printf("pages still alive after going back: %d\n", stayedAlive);
    window.setCentralWidget(nullptr);
    return 0;
}
