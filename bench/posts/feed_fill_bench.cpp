// The instant feed filling its first eight slots from a running halvio-backend, against bare
// REST round trips of the same rows, and the bare read against the very same request sent over
// a plain keep-alive socket in the same round. Each figure ends at the event that ends the work
// (the read's result handed back, the slots' update), waited for without sleeping. Needs the
// backend of tests/backend/fixture (HALVIO_TEST_BACKEND_DIR); bench/posts/feed_fill.sh starts
// and stops one.
#include "bench/backend/bench_http_client.h"

#include "app/feed/feed_cache.h"
#include "app/feed/feed_controller.h"
#include "app/feed/feed_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/sent_requests.h"
#include "tests/support/signed_in_client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Both values are milliseconds and start at zero, which is also what an empty series yields.
struct Figures {
    double median = 0;
    double p95 = 0;
};

// The list is taken by value, so sorting it leaves the caller's samples in round order.
Figures figuresOf(QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    // Without this return the index below would be computed from a size of -1 and read outside the
    // list.
    if (ms.isEmpty())
        return {};
    // Picks the sample nearest to the requested rank instead of interpolating. With 40 samples the
    // median is 0.5 * 39 + 0.5 = 20, index 20, and the 95th percentile is 0.95 * 39 + 0.5 = 37.55,
    // cut to index 37.
    const auto at = [&](double q) { return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5)); };
    return {at(0.5), at(0.95)};
}

// One read of the first rows of the feed, as FeedService asks for them; `ms` is stamped when
// the answer is handed back, from `clock`'s start.
QCoro::Task<int> bareRead(halvio::supabase::SupabaseClient& client, int limit, QElapsedTimer clock,
                          double& ms) {
    // The id is a second sort key, which gives rows with the same created_at a fixed order, so
    // repeated reads return the same rows.
    const halvio::supabase::OrderOptions descending{.ascending = false};
    const halvio::supabase::OrderOptions descendingNullsLast{.ascending = false,
                                                             .nullsFirst = false};
    const auto answer = co_await client.from(u"posts_feed"_s)
                            .select(halvio::FeedService::columns())
                            .order(u"created_at"_s, descendingNullsLast)
                            .order(u"id"_s, descending)
                            .limit(limit);
    // Stamped before the rows are counted, so the count below stays out of the figure. The clock
    // is a copy that keeps its start point, while `ms` refers to the caller's variable, which must
    // live until the task has ended.
    ms = double(clock.nsecsElapsed()) / 1e6;
    co_return int(answer.data.toArray().size());
}

// Milliseconds from a new controller's loadInitial until eight slots hold posts.
double fillEight(halvio::supabase::SupabaseClient& client, const QString& userId,
                 std::chrono::milliseconds delay) {
    // The box is emptied before the controller is built, so posts cached by an earlier call cannot
    // fill the slots ahead of the network.
    const QString box = u"bench_feed_fill"_s;
    halvio::FeedCache::clearAll(box);
    // Declared ahead of the controller that uses it, and therefore destroyed after it.
    halvio::FeedService service(client);
    halvio::FeedController controller(service, halvio::FeedCache(userId, box));
    controller.perItemDelay = delay;
    bool filled = false;
    QElapsedTimer clock;
    // Stays negative until the slots fill; main takes a negative result as a failed round.
    double ms = -1;
    // Every slots update recounts the entries that are no longer skeletons. The `filled` flag
    // keeps the first moment the count is reached, so later updates, such as those of a following
    // page, cannot overwrite the time.
    controller.slots.listen(&controller, [&](const QList<halvio::FeedSlot>& slots) {
        const auto posts = std::count_if(slots.begin(), slots.end(),
                                         [](const halvio::FeedSlot& s) { return !s.isSkeleton(); });
        if (!filled && posts >= halvio::FeedController::kInitialSkeletonCount) {
            filled = true;
            ms = double(clock.nsecsElapsed()) / 1e6;
        }
    });
    // Started after the controller is built and the listener attached, so the figure covers
    // loading alone.
    clock.start();
    // Starts the load without blocking and ignores its end. Progress is seen through the slots
    // listener, which runs while the wait below handles events.
    QCoro::connect(controller.loadInitial(), &controller, [] {});
    if (!halvio::test::waitForEvents([&] { return filled; }, std::chrono::seconds(20)))
        return -1;
    // Let the second page's tail settle before the controller goes.
    if (!halvio::test::waitForEvents([&] { return !controller.isLoadingMore(); },
                                     std::chrono::seconds(20)))
        return -1;
    return ms;
}

} // namespace

// Exit code 2 means the setup failed, 1 that a measured or warm-up read failed, and 0 that the
// figures were printed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before anything looks up a standard path, so files go to Qt's test locations and not to
    // the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 40;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr,
                     "no backend: set HALVIO_TEST_BACKEND_DIR (bench/posts/feed_fill.sh)\n");
        return 2;
    }
    // Separate accounts, so the reader's feed is filled with somebody else's posts.
    const auto author = harness.createUser(u"bench-author"_s);
    const auto reader = harness.createUser(u"bench-reader"_s);
    if (!author.valid() || !reader.valid())
        return 2;
    // Twenty rows are more than the largest single read (8) and than two pages of five. Every
    // third one is an image post, which gives 7 images and 13 texts.
    QJsonArray rows;
    for (int i = 0; i < 20; ++i)
        rows.append(QJsonObject{{u"user_id"_s, author.id},
                                {u"content"_s, u"منشور القياس %1 مع نص عربي"_s.arg(i)},
                                {u"type"_s, i % 3 == 0 ? u"image"_s : u"text"_s},
                                {u"media_url"_s, u"https://cdn.example/%1.jpg"_s.arg(i)}});
    if (harness.adminRest("POST", u"/rest/v1/posts"_s, rows).isNull())
        return 2;
    // The reader's client notes what it sends, so the plain socket sends the same.
    halvio::test::SentRequests sent;
    // The recorder has to be in the options before the client is made. The client gets its plain
    // address, so it is declared first and outlives the client.
    auto options = harness.clientOptions();
    options.networkAccessManager = &sent;
    auto client = harness.makeClient(options);
    // signInClient returns an empty value on success, hence the negated test.
    if (!client || !halvio::test::signInClient(*client, reader).isEmpty())
        return 2;
    // This read's time is thrown away. It has to come before lastTo below, which needs a recorded
    // posts_feed request to return.
    double unused = 0;
    QElapsedTimer first;
    first.start();
    if (!halvio::test::awaitNow(bareRead(*client, 5, first, unused)).ok())
        return 2;
    // The recorded request is the five-row one, so the plain socket figure may be compared with
    // the five-row read and not with the eight-row read.
    const QNetworkRequest same = sent.lastTo(u"/rest/v1/posts_feed"_s);
    BenchHttpClient::Headers headers;
    for (const QByteArray& name : same.rawHeaderList())
        headers.append({name, same.rawHeader(name)});
    const QUrl url = same.url();
    // QUrl::port() is -1 when the address names no port, so the backend's URL must carry one.
    BenchHttpClient plain(quint16(url.port()), headers);
    // Leaves the encoded path and query, the form an HTTP request line needs.
    const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);

    QList<double> five, plainFive, eight, twoPages, fill, fillShown;
    // Starts at -3, so the default of 40 rounds makes 43 passes. All variants run inside each
    // pass, so a change in machine load touches them alike.
    for (int round = -3; round < rounds; ++round) {
        QElapsedTimer clock;
        double oneFive = 0, oneEight = 0, firstOfTwo = 0, two = 0;
        clock.start();
        auto a = halvio::test::awaitNow(bareRead(*client, 5, clock, oneFive));
        clock.start();
        const int status = plain.get(target);
        const double plainOne = double(clock.nsecsElapsed()) / 1e6;
        clock.start();
        auto b = halvio::test::awaitNow(bareRead(*client, 8, clock, oneEight));
        // Started once for both reads: `two` therefore holds the time from the start of the first
        // to the end of the second. Both ask for the same first five rows, one after the other.
        clock.start();
        auto c = halvio::test::awaitNow(bareRead(*client, 5, clock, firstOfTwo));
        auto d = halvio::test::awaitNow(bareRead(*client, 5, clock, two));
        const double filled = fillEight(*client, reader.id, std::chrono::milliseconds(0));
        const double shown = fillEight(*client, reader.id, std::chrono::milliseconds(24));
        // Checked before the warm-up test, so a failure in a warm-up pass also ends the run, with
        // a negative round number in the message.
        if (!a.ok() || status != 200 || !b.ok() || !c.ok() || !d.ok() || filled < 0 || shown < 0) {
            std::fprintf(stderr, "a read failed in round %d\n", round);
            return 1;
        }
        if (round < 0)
            continue; // warm-up
        five.append(oneFive);
        plainFive.append(plainOne);
        eight.append(oneEight);
        twoPages.append(two);
        fill.append(filled);
        fillShown.append(shown);
    }
    const Figures f5 = figuresOf(five), fp = figuresOf(plainFive), f8 = figuresOf(eight),
                  f2 = figuresOf(twoPages), ff = figuresOf(fill), fs = figuresOf(fillShown);
    QFile loadavg(u"/proc/loadavg"_s);
    // The question mark stands in where /proc/loadavg cannot be opened; trimming drops the final
    // newline.
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : "?";
    std::printf("%d rounds, milliseconds (median / p95); load average at the end: %s\n", rounds,
                load.constData());
    std::printf("bare REST, 5 rows (one page):        %7.2f / %7.2f\n", f5.median, f5.p95);
    // Compares medians: 3.0 ms against 2.0 ms gives 1.5 and still counts as within. The verdict is
    // only printed and does not change the exit code.
    const double ratio = f5.median / fp.median;
    std::printf("same request, plain socket:          %7.2f / %7.2f  (bare read %.2fx: %s)\n",
                fp.median, fp.p95, ratio, ratio <= 1.5 ? "within 1.5x" : "NOT within 1.5x");
    std::printf("bare REST, 8 rows (one request):     %7.2f / %7.2f\n", f8.median, f8.p95);
    std::printf("bare REST, two 5-row pages:          %7.2f / %7.2f\n", f2.median, f2.p95);
    // The first ratio divides the medians and the second the 95th percentiles, both against the
    // single eight-row read.
    std::printf("feed fills 8 slots, no reveal delay: %7.2f / %7.2f  (%.2fx / %.2fx of 8 rows)\n",
                ff.median, ff.p95, ff.median / f8.median, ff.p95 / f8.p95);
    std::printf("feed fills 8 slots, 24 ms reveal:    %7.2f / %7.2f\n", fs.median, fs.p95);
    return 0;
}
