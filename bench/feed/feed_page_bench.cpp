// The home feed page against a running halvio-backend (bench/feed/feed_page.sh starts one):
// how long a fresh page takes to paint its first posts compared with one bare REST round trip
// of the same page plus parsing it, and the frame times of scrolling through 500 feed posts.

#include "app/feed/feed_cache.h"
#include "app/feed/feed_controller.h"
#include "app/feed/feed_service.h"
#include "app/feed/page/feed_content.h"
#include "app/home/app_services.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/posts/post_reads_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds, taken from one list of samples; they stay zero when the list is empty.
struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

// Takes the list by value and sorts that copy, so the caller's samples keep their order.
Figures figuresOf(QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.isEmpty())
        return {};
    // Picks the nearest sample and does not interpolate. Of 20 samples, the median is at 0.5 × 19
    // + 0.5 = 10 and the p95 at 0.95 × 19 + 0.5 = 18.55, so index 18. With q up to 1 the index
    // cannot pass the last sample.
    const auto at = [&](double q) { return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5)); };
    return {at(0.5), at(0.95), ms.last()};
}

// One round trip of the rows the first card waits for, as the feed reads them (its view, its
// first two pages, their reactions), parsed into posts.
QCoro::Task<int> bareFirstPage(halvio::supabase::SupabaseClient& client) {
    // The order on id settles ties: posts inserted together may share a created_at, and without it
    // their order, and so which rows fall within the limit, would be left open.
    const halvio::supabase::OrderOptions descending{.ascending = false};
    const halvio::supabase::OrderOptions descendingNullsLast{.ascending = false,
                                                             .nullsFirst = false};
    // The reactions are embedded in the select, so they come nested in each post's row and cost no
    // second request.
    const QString selected = halvio::FeedService::columns() + u",reactions(post_id,type,user_id)"_s;
    const auto answer = co_await client.from(u"home_feed"_s)
                            .select(selected)
                            .order(u"created_at"_s, descendingNullsLast)
                            .order(u"id"_s, descending)
                            .limit(2 * halvio::FeedService::kPageSize);
    // Counts the rows turned into posts. The posts themselves are dropped, as only the time of
    // making them matters here; an answer that holds no array counts as 0.
    int parsed = 0;
    for (const QJsonValue& row : answer.data.toArray()) {
        (void)halvio::PostReadsApi::postFromFeedRow(row.toObject());
        ++parsed;
    }
    co_return parsed;
}

// The window owns the feed once it is the central widget, so feed is a plain pointer that is good
// only while window lives. Moving a Page keeps both valid, because the widgets stay where they
// are.
struct Page {
    std::unique_ptr<QMainWindow> window;
    halvio::FeedContent* feed = nullptr;
};

// Builds the page but leaves it hidden: the caller shows it, which lets firstPaint put its watch
// in place and start its clock first.
Page openPage(halvio::supabase::SupabaseClient& client, halvio::PostCardContext& cards,
              std::chrono::milliseconds reveal) {
    // Without this, a page could fill itself from the posts an earlier one stored, and the time
    // would not include the backend.
    halvio::FeedCache::clearAll();
    halvio::FeedContent::Services services;
    services.client = &client;
    services.cards = &cards;
    Page page;
    page.window = std::make_unique<QMainWindow>();
    page.window->setLayoutDirection(Qt::RightToLeft);
    page.window->resize(900, 900);
    page.feed = new halvio::FeedContent(std::move(services));
    // Replaces the feed's own delay between revealed items, and has to be set before the page is
    // shown for the first cards to follow it.
    page.feed->feed().perItemDelay = reveal;
    page.window->setCentralWidget(page.feed);
    return page;
}

// Milliseconds from show until the list paints with `posts` cards in its slots.
double firstPaint(halvio::supabase::SupabaseClient& client, halvio::PostCardContext& cards,
                  std::chrono::milliseconds reveal, int posts) {
    Page page = openPage(client, cards, reveal);
    QElapsedTimer clock;
    double ms = -1;
    // The filter sees a paint event before the viewport handles it. Returning false passes the
    // event on, so the list still draws as usual.
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    // ms doubles as the flag: -1 means not reached yet, and the first paint with enough cards
    // fixes it, so later paints change nothing.
    watch.onPaint = [&] {
        if (ms >= 0)
            return;
        // Skeleton slots are placeholders, so they do not count: three slots with two skeletons
        // make one card.
        const auto slots = page.feed->feed().slots.value();
        const auto filled = std::count_if(
            slots.begin(), slots.end(), [](const halvio::FeedSlot& s) { return !s.isSkeleton(); });
        if (filled >= posts)
            ms = double(clock.nsecsElapsed()) / 1e6;
    };
    // Installed before show, so the very first paint is seen too. watch is declared after page and
    // is therefore destroyed before it, and Qt drops a destroyed filter by itself.
    page.feed->list()->viewport()->installEventFilter(&watch);
    clock.start();
    page.window->show();
    // A page that does not get there within 20 seconds gives -1, which the caller takes as a
    // failed read.
    if (!halvio::test::waitForEvents([&] { return ms >= 0; }, 20000))
        return -1;
    (void)halvio::test::waitForEvents([&] { return !page.feed->feed().isLoadingMore(); }, 20000);
    // The wait above adds nothing to this value, which was fixed at the paint. It only lets a page
    // read still under way end before the page is closed.
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;

    halvio::test::BackendHarness harness;
    // Exit status 2 stands for a setup that failed, 1 for a read that failed while measuring.
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: set HALVIO_TEST_BACKEND_DIR (bench/feed/feed_page.sh)\n");
        return 2;
    }
    // One user writes and another reads, so the feed shows the reader somebody else's posts.
    const auto author = harness.createUser(u"bench-feed-author"_s);
    const auto reader = harness.createUser(u"bench-feed-reader"_s);
    if (!author.valid() || !reader.valid())
        return 2;
    // Five inserts of 100 make the 500 posts. The number in the text runs on across them: batch 2,
    // row 7 is post 207.
    for (int batch = 0; batch < 5; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 100; ++i)
            rows.append(QJsonObject{
                {u"user_id"_s, author.id},
                {u"content"_s, u"منشور القياس %1: نص عربي يمتد على سطر أو سطرين في الصفحة "
                               u"الرئيسية"_s.arg(batch * 100 + i)}});
        if (harness.adminRest("POST", u"/rest/v1/posts"_s, rows).isNull())
            return 2;
    }
    auto client = harness.signedInClient(reader);
    if (!client)
        return 2;
    // root has to live as long as the pages do, since cards points into it.
    const std::shared_ptr<halvio::AppServices> root = halvio::AppServices::forClient(*client);
    halvio::PostCardContext* cards = &root->cards();

    // A closed page's cards may still be reading and writing their views: each measure starts
    // once those are done, so none is timed beside the one before it.
    const auto settle = [] { QTest::qWait(400); };
    // first24 and first0 wait for one card, with a reveal delay of 24 ms and with none; page0
    // waits for five cards with none.
    QList<double> bare, first0, first24, page0;
    // Rounds -2 and -1 are run and checked like the others but not recorded, so 20 rounds take 22
    // passes and keep 20 samples of each kind.
    for (int round = -2; round < rounds; ++round) {
        settle();
        QElapsedTimer clock;
        clock.start();
        auto read = halvio::test::awaitNow(bareFirstPage(*client));
        const double oneTrip = double(clock.nsecsElapsed()) / 1e6;
        settle();
        const double firstCard = firstPaint(*client, *cards, std::chrono::milliseconds(24), 1);
        settle();
        const double firstCardNoDelay =
            firstPaint(*client, *cards, std::chrono::milliseconds(0), 1);
        settle();
        const double fullPage = firstPaint(*client, *cards, std::chrono::milliseconds(0), 5);
        if (!read.ok() || firstCard < 0 || firstCardNoDelay < 0 || fullPage < 0) {
            std::fprintf(stderr, "a read failed in round %d\n", round);
            return 1;
        }
        if (round < 0)
            continue; // warm-up
        bare.append(oneTrip);
        first24.append(firstCard);
        first0.append(firstCardNoDelay);
        page0.append(fullPage);
    }

    // Scrolling: 500 posts paged in, then the list painted at every 40 px step to the end.
    Page page = openPage(*client, *cards, std::chrono::milliseconds(0));
    page.window->show();
    halvio::LazyList* list = page.feed->list();
    // Paging in: each page is read, laid out and stored in the feed cache as it comes.
    QElapsedTimer pagingIn;
    pagingIn.start();
    // Jumping to the end makes the list ask for its next page. The short wait gives that load time
    // to begin, as otherwise the check for a finished load could pass before it started. The limit
    // of 400 tries ends the loop when the feed stops growing short of 500 posts.
    for (int i = 0; i < 400 && page.feed->feed().posts().size() < 500; ++i) {
        list->setScrollOffset(list->contentExtent());
        QTest::qWait(5);
        (void)halvio::test::waitForEvents([&] { return !page.feed->feed().isLoadingMore(); },
                                          10000);
    }
    // The count that was reached is what gets printed, since the loop may have ended on its tries
    // or gone past 500.
    const qsizetype loaded = page.feed->feed().posts().size();
    const double pagingInMs = double(pagingIn.nsecsElapsed()) / 1e6;
    // Back to the top, with time for what the jump sets off, so that work is not charged to the
    // first frames.
    list->setScrollOffset(0);
    QTest::qWait(200);
    QList<double> frames;
    // Where the frames' time goes: moving the list (building and measuring the cards that come
    // in), the events that follow (answers, animations, deletes), painting.
    double moveMs = 0, eventsMs = 0, paintMs = 0;
    // The extent is read again at each step, because it can change as cards are measured.
    for (int offset = 0; offset < list->contentExtent(); offset += 40) {
        QElapsedTimer frame;
        frame.start();
        list->setScrollOffset(offset);
        // The three stamps come from one running clock, so each part is a difference: stamps of 2,
        // 5 and 6 ms mean 2 for moving, 3 for painting and 1 for events.
        const qint64 moved = frame.nsecsElapsed();
        list->viewport()->repaint();
        const qint64 painted = frame.nsecsElapsed();
        QCoreApplication::processEvents();
        const qint64 done = frame.nsecsElapsed();
        moveMs += double(moved) / 1e6;
        paintMs += double(painted - moved) / 1e6;
        eventsMs += double(done - painted) / 1e6;
        frames.append(double(done) / 1e6);
    }

    const Figures fb = figuresOf(bare), f24 = figuresOf(first24), f0 = figuresOf(first0),
                  fp = figuresOf(page0), ff = figuresOf(frames);
    std::printf("%d rounds, milliseconds (median / p95)\n", rounds);
    std::printf("bare REST first page + parse:        %7.2f / %7.2f\n", fb.median, fb.p95);
    // The figures in brackets are multiples of the bare read: 30 ms against 20 ms prints 1.50x.
    std::printf("first card painted, 24 ms reveal:    %7.2f / %7.2f  (%.2fx / %.2fx)\n", f24.median,
                f24.p95, f24.median / fb.median, f24.p95 / fb.p95);
    std::printf("first card painted, no reveal delay: %7.2f / %7.2f  (%.2fx / %.2fx)\n", f0.median,
                f0.p95, f0.median / fb.median, f0.p95 / fb.p95);
    std::printf("five cards painted, no reveal delay: %7.2f / %7.2f  (%.2fx / %.2fx)\n", fp.median,
                fp.p95, fp.median / fb.median, fp.p95 / fb.p95);
    std::printf("scrolling %lld posts, %lld frames:    %7.2f / %7.2f, max %.2f\n",
                static_cast<long long>(loaded), static_cast<long long>(frames.size()), ff.median,
                ff.p95, ff.max);
    std::printf("paging in %lld posts:                %7.2f in all\n",
                static_cast<long long>(loaded), pagingInMs);
    // Keeps the averages from dividing by zero when there was nothing to scroll.
    const double count = std::max<double>(1, double(frames.size()));
    std::printf("per frame: moving %.2f, events %.2f, painting %.2f\n", moveMs / count,
                eventsMs / count, paintMs / count);
    return 0;
}
