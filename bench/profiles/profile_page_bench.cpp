// The profile screen of a user with 500 posts against a running halvio-backend
// (bench/profiles/profile_page.sh starts one): the time from opening the screen to its first
// painted post card, the time to the end of the whole load, the resident memory the open
// screen adds, and the heap it holds (in use while it is open, against once it is gone).

#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/home/app_services.h"
#include "app/offline/offline_settings.h"
#include "app/post_card/post_card.h"
#include "app/profiles/profile_page.h"
#include "platform/device/connectivity.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Resident memory of the process in KiB, from /proc.
long residentKiB() {
    // Returns -1 when the file cannot be opened or has no VmRSS line. A line such as "VmRSS:
    // 51200 kB" loses its six-character label, is trimmed and split at the space, and gives 51200.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Bytes of the heap in use, in KiB.
long heapInUseKiB() {
    // glibc reports large blocks obtained through mmap in another field (hblkhd), so those are not
    // part of this number.
    return long(mallinfo2().uordblks / 1024);
}

// Takes the upper middle value when the count is even: ten samples give index 5, the sixth
// smallest. An empty list gives 0.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

// Exit code 2 stands for a failed setup and 1 for a round that timed out or listed the wrong
// number of posts.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr,
                     "no backend: set HALVIO_TEST_BACKEND_DIR (bench/profiles/profile_page.sh)\n");
        return 2;
    }
    const auto author = harness.createUser(u"bench-profile-author"_s);
    const auto reader = harness.createUser(u"bench-profile-reader"_s);
    if (!author.valid() || !reader.valid())
        return 2;
    // Five requests of 100 rows make the 500 posts that each round later insists on. The text
    // numbers run on across batches: batch 3, row 7 is number 307.
    for (int batch = 0; batch < 5; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 100; ++i)
            rows.append(QJsonObject{
                {u"user_id"_s, author.id},
                {u"content"_s, u"منشور القياس %1 على الملف الشخصي"_s.arg(batch * 100 + i)}});
        if (harness.adminRest("POST", u"/rest/v1/posts"_s, rows).isNull())
            return 2;
    }
    // Fixes the connection state and points the probe at the test backend before the client is
    // initialised, so the result does not depend on the machine's own network.
    halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    halvio::BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // The process-wide client has to exist before the sign-in, and both come before the services
    // and the page that use them.
    if (!halvio::test::awaitNow(halvio::SupabaseService::initializeClient(settings)).ok())
        return 2;
    if (!halvio::test::awaitNow(
             halvio::test::processAccounts().signIn(reader.email, reader.password))
             .ok())
        return 2;

    // The header card as the application shows it.
    const std::shared_ptr<halvio::AppServices> root = halvio::AppServices::forProcess();
    // The options hold plain pointers into `root`, so that shared pointer must stay alive longer
    // than every page built from them.
    halvio::ProfilePage::Options options;
    options.api = &root->profiles();
    options.cards = &root->cards();
    options.parts = &root->profileParts();
    QList<double> firstCard, wholeLoad, memory, held, widgets, cards;
    long firstOpen = 0;
    for (int round = -1; round < rounds; ++round) {
        // Read before the clock starts, so going through /proc is not counted as opening time.
        const long before = residentKiB();
        QElapsedTimer clock;
        clock.start();
        // Allocated on the heap so that the round can delete it at a chosen point, between the two
        // heap readings.
        auto* page = new halvio::ProfilePage(author.id, {}, options);
        page->resize(900, 900);
        page->show();
        halvio::PostCard* card = nullptr;
        // The search is repeated as events are handled and leaves the card it finds in `card`,
        // which is valid once the wait succeeds.
        if (!halvio::test::waitForEvents(
                [&] { return (card = page->findChild<halvio::PostCard*>()) != nullptr; }, 60000)) {
            std::fprintf(stderr, "no card in round %d\n", round);
            return 1;
        }
        // repaint() paints before it returns, whereas update() would only queue the work and the
        // clock would be read too early.
        card->repaint();
        const double painted = double(clock.nsecsElapsed()) / 1e6;
        // The clock keeps running from the opening, so the load time includes the time to the
        // first card.
        if (!halvio::test::waitForEvents([&] { return page->completedLoads() > 0; }, 60000))
            return 1;
        const double loaded = double(clock.nsecsElapsed()) / 1e6;
        // Lets queued work finish before memory is read; both times are already taken, so the
        // pause does not enter them.
        QTest::qWait(100);
        const long after = residentKiB();
        // Read before the findChildren calls below, whose result lists would themselves add to the
        // heap.
        const long heapOpen = heapInUseKiB();
        const qsizetype pageWidgets = page->findChildren<QWidget*>().size();
        const qsizetype builtCards = page->findChildren<halvio::PostCard*>().size();
        // A shorter list would make the page lighter and its figures not comparable, so the run
        // stops.
        if (page->posts().size() != 500) {
            std::fprintf(stderr, "%lld posts listed\n", (long long)page->posts().size());
            return 1;
        }
        delete page;
        QTest::qWait(50);
        // Destroys what was handed to deleteLater, for any receiver. Left pending, those objects
        // would still be in the second heap reading and make the screen look smaller than it is.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const long heapClosed = heapInUseKiB();
        // The first opening also pays for memory that later rounds can reuse, so it is kept apart
        // and printed beside the median.
        if (round < 0) {
            firstOpen = after - before;
            continue; // warm-up
        }
        firstCard.append(painted);
        wholeLoad.append(loaded);
        memory.append(double(after - before));
        // What the deletion gave back: 90000 KiB while open and 60000 KiB afterwards count as
        // 30000 KiB held.
        held.append(double(heapOpen - heapClosed));
        widgets.append(double(pageWidgets));
        cards.append(double(builtCards));
    }
    std::printf("%d rounds, 500 posts, medians\n", rounds);
    std::printf("first post card painted: %8.1f ms\n", median(firstCard));
    std::printf("whole load finished:     %8.1f ms\n", median(wholeLoad));
    std::printf(
        "resident memory added:   %8.0f KiB (open screen; %ld KiB by the first, warm-up open)\n",
        median(memory), firstOpen);
    std::printf("heap held by the screen: %8.0f KiB (in use while open, against once deleted; "
                "%.0f widgets, %.0f post cards built)\n",
                median(held), median(widgets), median(cards));
    return 0;
}
