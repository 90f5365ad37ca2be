// The home feed's first read (two pages and their reactions, exactly as the feed page asks for
// it) as the posts table grows, against a running halvio-backend (bench/feed/feed_read.sh
// starts one). A read that sorts the whole feed instead of walking an index grows with every
// post; one that walks the index stays flat.

#include "app/feed/feed_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Sorts its own copy and takes the nearest sample: of five, q 0.5 gives 0.5 × 4 + 0.5 = 2.5, so
// index 2, and q 0.95 gives 4.3, so index 4. An empty list gives 0.
double at(QList<double> ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms.isEmpty() ? 0 : ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    // The largest table size to measure; the smaller sizes are chosen to fit below it.
    const int most = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: set HALVIO_TEST_BACKEND_DIR (bench/feed/feed_read.sh)\n");
        return 2;
    }
    // The posts are dealt out to ten authors in turn, so the feed does not consist of a single
    // user's rows.
    const QList<halvio::test::BackendHarness::User> authors =
        harness.createUsers(u"bench-read-author"_s, 10);
    if (std::any_of(authors.begin(), authors.end(), [](const auto& u) { return !u.valid(); }))
        return 2;
    const auto reader = harness.createUser(u"bench-read-reader"_s);
    auto client = harness.signedInClient(reader);
    if (!client)
        return 2;
    halvio::FeedService feed(*client);

    std::printf("%d reads at each size, milliseconds (median / p95)\n", rounds);
    QList<int> sizes;
    // Strictly below, because the largest size is appended afterwards and would otherwise be
    // measured twice. With 3000 the sizes are 500, 1000, 2500 and 3000.
    for (int size : {500, 1000, 2500, 5000, 10000, 20000})
        if (size < most)
            sizes.append(size);
    sizes.append(most);
    int posts = 0;
    for (const int size : sizes) {
        // posts carries over from one size to the next, so only the difference is inserted: going
        // from 1000 to 2500 takes three batches. Growth is in steps of 500, so a largest size of
        // 700 fills up to 1000, and the line printed below gives that real count.
        for (; posts < size; posts += 500) {
            QJsonArray rows;
            for (int i = 0; i < 500; ++i)
                rows.append(QJsonObject{
                    {u"user_id"_s, authors.at((posts + i) % authors.size()).id},
                    {u"content"_s, u"منشور القراءة %1 في الصفحة الرئيسية"_s.arg(posts + i)}});
            if (harness.adminRest("POST", u"/rest/v1/posts"_s, rows).isNull())
                return 2;
        }
        QList<double> reads;
        // Each size gets two warm-up reads of its own. They must succeed like the rest but are not
        // recorded.
        for (int round = -2; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            auto pages = halvio::test::awaitNow(
                feed.fetchPages(std::nullopt, halvio::FeedService::kPageSize, 2));
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            // Posts have been inserted by now, so an empty answer counts as a failure; its short
            // time would otherwise pull the figures down.
            if (!pages.ok() || pages.value->isEmpty()) {
                std::fprintf(stderr, "the feed read failed at %d posts\n", posts);
                return 1;
            }
            if (round >= 0)
                reads.append(ms);
        }
        std::printf("%6d posts: %8.2f / %8.2f\n", posts, at(reads, 0.5), at(reads, 0.95));
    }
    return 0;
}
