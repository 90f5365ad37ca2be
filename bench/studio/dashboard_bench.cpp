// The studio dashboard over a year of one creator's statistics, against a running
// halvio-backend that this program seeds (bench/studio/dashboard.sh starts one): 1,000 posts,
// 200 viewers who each saw every post once, 200,000 views spread over the last 365 days (so
// 365 daily rows). Each round opens the dashboard and times it to every tab's figures painted
// (the load's end, then all five tabs drawn), then taps the 365-day chip and times it to the
// figures painted again; both also to the shown tab painted with all but the top content.

#include "app/studio/analytics_api.h"
#include "app/studio/analytics_dashboard_page.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPosts = 1000;
constexpr int kViewers = 200;

// Every tab shown and painted once.
void paintTabs(halvio::AnalyticsDashboardPage& page) {
    for (int tab = 0; tab < 5; ++tab) {
        page.showTab(tab);
        page.repaint();
    }
    page.showTab(0);
    QCoreApplication::processEvents();
}

bool waitLoaded(QSignalSpy& spy, int count) {
    QElapsedTimer limit;
    limit.start();
    while (spy.count() < count && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return spy.count() >= count;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: run bench/studio/dashboard.sh\n");
        return 1;
    }
    const auto creator = harness.createUser(u"bench-creator"_s);
    const QList<halvio::test::BackendHarness::User> viewers =
        harness.createUsers(u"bench-viewers"_s, kViewers);
    if (!creator.valid())
        return 1;
    QJsonArray posts;
    for (int p = 0; p < kPosts; ++p)
        posts.append(QJsonObject{{u"user_id"_s, creator.id},
                                 {u"content"_s, u"منشور"_s},
                                 {u"title"_s, u"منشور %1"_s.arg(p)}});
    const QJsonArray ids = harness.adminRest("POST", u"/rest/v1/posts"_s, posts).toArray();
    if (ids.size() != kPosts)
        return 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 seeded = 0;
    for (int v = 0; v < viewers.size(); ++v) {
        if (!viewers[v].valid())
            return 1;
        QJsonArray views;
        for (int p = 0; p < kPosts; ++p) {
            const QDateTime at = now.addSecs(-qint64((v * kPosts + p) % 365) * 86400 - v * 60);
            views.append(QJsonObject{{u"post_id"_s, ids[p][u"id"_s]},
                                     {u"user_id"_s, viewers[v].id},
                                     {u"created_at"_s, at.toString(Qt::ISODateWithMs)}});
        }
        harness.adminRest("POST", u"/rest/v1/post_views"_s, views);
        seeded += views.size();
    }
    halvio::test::SignedInClient reader(harness, creator);
    if (!reader.ok())
        return 1;
    std::printf("studio dashboard: %d posts, %lld views over 365 days\n", kPosts,
                qlonglong(seeded));
    for (int round = 0; round < rounds; ++round) {
        halvio::AnalyticsApi api(reader.client());
        QElapsedTimer clock;
        clock.start();
        halvio::AnalyticsDashboardPage page(api);
        QSignalSpy loaded(&page, &halvio::AnalyticsDashboardPage::loaded);
        // The shown tab painted when the figures but the top content have come.
        double early = 0;
        QObject::connect(&page, &halvio::AnalyticsDashboardPage::partlyLoaded, &page, [&] {
            page.repaint();
            early = double(clock.nsecsElapsed()) / 1e6;
        });
        page.resize(900, 900);
        page.show();
        if (!waitLoaded(loaded, 1))
            return 1;
        const double openLoaded = double(clock.nsecsElapsed()) / 1e6;
        const double openEarly = early;
        paintTabs(page);
        const double open = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        page.findChild<QPushButton*>(u"rangeChip3"_s)->click();
        const double chipTap = double(clock.nsecsElapsed()) / 1e6;
        if (!waitLoaded(loaded, 2))
            return 1;
        const double chipLoaded = double(clock.nsecsElapsed()) / 1e6;
        const double chipEarly = early;
        paintTabs(page);
        const double chip = double(clock.nsecsElapsed()) / 1e6;
        // The load's end includes the redraw that hands the tabs its values.
        std::printf("round %d: open to every tab painted %.1f ms (all but the top content shown "
                    "%.1f, loaded and drawn %.1f), 365-day chip to painted %.1f ms (tap drawn "
                    "%.1f, all but the top content shown %.1f, loaded and drawn %.1f) (views "
                    "%lld)\n",
                    round + 1, open, openEarly, openLoaded, chip, chipTap, chipEarly, chipLoaded,
                    qlonglong(page.snapshot().views));
    }
    return 0;
}
