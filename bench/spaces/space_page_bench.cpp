// The page of a space with 500 posts against a running halvio-backend (bench/spaces/space_page.sh
// starts one): the time from opening the page to its first painted post card, the number of
// cards built for one screen, the 95th percentile of the time one scroll step takes to paint,
// and the resident memory the open page adds. Load: 500 text posts, a 900 x 900 window.

#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/home/app_services.h"
#include "app/offline/offline_settings.h"
#include "app/post_card/post_card.h"
#include "app/spaces/space_details_page.h"
#include "app/spaces/space_tabs_widget.h"
#include "app/spaces/spaces_api.h"
#include "platform/device/connectivity.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Seeds one owner, one space and its posts through admin requests, signs the owner in, and fetches
// the space that the rounds share. Each round then builds a new page, waits for its first card,
// waits for the whole list, scrolls it, and deletes the page. The timings, card counts and memory
// differences collect in four lists, and the end prints the median of each. A failed setup step
// exits with 2, and a round that gets no card or not all its posts exits with 1.
long residentKiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   123456 kB" loses its six-character label and the padding, and the
    // part before the next space, 123456, is the result.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.isEmpty()
               ? 0
               : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * p)));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr,
                     "no backend: set HALVIO_TEST_BACKEND_DIR (bench/spaces/space_page.sh)\n");
        return 2;
    }
    const auto owner = harness.createUser(u"bench-space-owner"_s);
    if (!owner.valid())
        return 2;
    const QJsonValue made =
        harness.adminRest("POST", u"/rest/v1/spaces"_s,
                          QJsonObject{{u"owner_id"_s, owner.id}, {u"name"_s, u"مساحة القياس"_s}});
    const QString spaceId = made.toArray().first().toObject().value(u"id"_s).toString();
    if (spaceId.isEmpty())
        return 2;
    // Five requests of 100 rows number the posts 0 to 499. The total must stay equal to the 500
    // that each round waits for.
    for (int batch = 0; batch < 5; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 100; ++i)
            rows.append(
                QJsonObject{{u"user_id"_s, owner.id},
                            {u"space_id"_s, spaceId},
                            {u"content"_s, u"منشور القياس %1 في المساحة"_s.arg(batch * 100 + i)}});
        if (harness.adminRest("POST", u"/rest/v1/posts"_s, rows).isNull())
            return 2;
    }
    halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    halvio::BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    if (!halvio::test::awaitNow(halvio::SupabaseService::initializeClient(settings)).ok())
        return 2;
    if (!halvio::test::awaitNow(halvio::test::processAccounts().signIn(owner.email, owner.password))
             .ok())
        return 2;
    const std::shared_ptr<halvio::AppServices> root = halvio::AppServices::forProcess();
    auto details = halvio::test::awaitNow(root->spacesApi().getSpaceDetails(spaceId));
    // The call can succeed and still hold no space, so both levels are checked before the double
    // dereference below.
    if (!details.ok() || !*details.value)
        return 2;
    const halvio::Space space = **details.value;

    QList<double> firstCard, frames, memory, built;
    // Round -1 is a warm-up: it does all the work, but its figures are dropped, so 5 rounds open
    // the page six times.
    for (int round = -1; round < rounds; ++round) {
        // Read anew for each page, so memory kept from earlier rounds is not counted again.
        const long before = residentKiB();
        QElapsedTimer clock;
        clock.start();
        auto* page = new halvio::SpaceDetailsPage(space, root->spaces());
        page->resize(900, 900);
        page->show();
        halvio::PostCard* card = nullptr;
        if (!halvio::test::waitForEvents(
                [&] { return (card = page->findChild<halvio::PostCard*>()) != nullptr; }, 60000)) {
            std::fprintf(stderr, "no card in round %d\n", round);
            return 1;
        }
        // repaint() draws before it returns, where update() would only queue the drawing, so the
        // clock read next includes the card's paint.
        card->repaint();
        const double painted = double(clock.nsecsElapsed()) / 1e6;
        // Scrolling starts only once all posts are in the page, which keeps the waiting for them
        // out of the step times.
        if (!halvio::test::waitForEvents([&] { return page->posts().size() == 500; }, 60000))
            return 1;
        QTest::qWait(100);
        // Counted before the scrolling, which could change which cards exist. The search covers
        // all descendants, not just direct children.
        const double cards = double(page->findChildren<halvio::PostCard*>().size());
        halvio::LazyList* list = page->tabs()->list();
        QList<double> steps;
        for (int i = 0; i < 120; ++i) {
            QElapsedTimer frame;
            frame.start();
            list->setScrollOffset(list->scrollOffset() + 120);
            list->repaint();
            steps.append(double(frame.nsecsElapsed()) / 1e6);
        }
        // Must come before the delete, while the page still holds its memory; it therefore
        // includes what the scrolling added.
        const long after = residentKiB();
        delete page;
        // Lets pending events and deferred deletions run before the next round takes its memory
        // baseline.
        QTest::qWait(50);
        if (round < 0)
            continue;
        firstCard.append(painted);
        frames.append(percentile(steps, 0.95));
        built.append(cards);
        memory.append(double(after - before));
    }
    std::printf("%d rounds, 500 posts, 900 x 900, medians\n", rounds);
    std::printf("first post card painted: %8.1f ms\n", percentile(firstCard, 0.5));
    std::printf("cards built at once:     %8.0f\n", percentile(built, 0.5));
    std::printf("scroll step p95:         %8.1f ms (120 steps of 120 px)\n",
                percentile(frames, 0.5));
    std::printf("resident memory added:   %8.0f KiB (open page)\n", percentile(memory, 0.5));
    return 0;
}
