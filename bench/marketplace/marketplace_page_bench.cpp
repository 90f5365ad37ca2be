// The marketplace page against a running halvio-backend (bench/marketplace/marketplace_page.sh
// starts one) holding 5,000 active listings of 20 sellers in the seeded categories: the time
// from a filtered search (city and the cheapest first) to the first card painted (goal: under
// 300 ms), the 95th percentile of the frames while scrolling the list (goal: under 8 ms) and
// the requests one page of 20 costs (goal: at most four). The load: whatever else the machine
// runs; print it beside the figures.
#include "app/home/app_services.h"
#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_page.h"
#include "app/marketplace/marketplace_product_card.h"
#include "app/marketplace/marketplace_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/sent_requests.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Sorts its own copy of the list, so the caller's order stays. The result is the sample nearest to
// rank q * (n - 1), with no averaging between neighbours. For 10 rounds the median is int(0.5 * 9
// + 0.5) = index 5, and the 95th percentile is int(9.05) = index 9, the slowest round. An empty
// list gives 0.
double percentile(QList<double> ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms.isEmpty() ? 0 : ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

// Takes the first three fields of /proc/loadavg, the averages over 1, 5 and 15 minutes, or "?"
// where the file can't be opened.
QString loadAverage() {
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : u"?"_s;
}

// Listing n gets city n % 5, so each city holds 1,000 of the 5,000 listings. The city searched for
// in main() must stay in this list, or the check for a full page of 20 fails.
const QStringList kCities{u"الرباط"_s, u"فاس"_s, u"مراكش"_s, u"طنجة"_s, u"أكادير"_s};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    // Text that is not a number gives 0 rounds: just the warm-up round runs and the timings print
    // as 0.
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: set HALVIO_TEST_BACKEND_DIR\n");
        return 2;
    }
    // The listings point at category ids the backend already holds. An empty answer has to stop
    // the run below, since the row index is taken modulo categories.size().
    const QJsonArray categories =
        harness.adminRest("GET", u"/rest/v1/product_categories?select=id"_s).toArray();
    const QList<halvio::test::BackendHarness::User> sellers =
        harness.createUsers(u"bench-market-seller"_s, 20);
    const auto reader = harness.createUser(u"bench-market-reader"_s);
    // Exit code 2 stands for a setup that failed, 1 for a measurement that timed out or a search
    // that did not fill its page.
    if (categories.isEmpty() || sellers.size() != 20 || !reader.valid())
        return 2;
    for (int batch = 0; batch < 10; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 500; ++i) {
            // The running number over all ten batches, 0 to 4999. It picks seller, category, city
            // and price, so each run stores the same listings. The price 50 + n * 37 % 9000 is
            // different for each n, because 37 and 9000 share no factor: n = 1 costs 87, n = 250
            // costs 300. Sorting by price therefore has no ties.
            const int n = batch * 500 + i;
            rows.append(QJsonObject{
                {u"user_id"_s, sellers[n % 20].id},
                {u"category_id"_s, categories[n % categories.size()][u"id"_s]},
                {u"title"_s, u"منتج القياس %1"_s.arg(n)},
                {u"description"_s, u"وصف عربي يمتد على سطرين في بطاقة المنتج رقم %1"_s.arg(n)},
                {u"price"_s, 50 + (n * 37) % 9000},
                {u"city"_s, kCities[n % kCities.size()]},
                {u"status"_s, u"active"_s}});
        }
        if (harness.adminRest("POST", u"/rest/v1/marketplace_products"_s, rows).isNull())
            return 2;
    }
    // Must outlive the client, which is handed a pointer to it as its network manager; being
    // declared first, it is destroyed last.
    halvio::test::SentRequests sent;
    auto options = harness.clientOptions();
    options.networkAccessManager = &sent;
    auto client = harness.makeClient(options);
    if (!halvio::test::signInClient(*client, reader).isEmpty())
        return 2;
    const std::shared_ptr<halvio::AppServices> root = halvio::AppServices::forClient(*client);
    halvio::ProductFilters filters;
    filters.city = u"فاس"_s;
    filters.sortBy = u"price"_s;

    // The requests of one filtered page.
    const QStringList paths{u"/rest/v1/marketplace_products"_s, u"/rest/v1/profiles"_s,
                            u"/rest/v1/product_categories"_s, u"/rest/v1/product_favorites"_s};
    // Adds up the requests to the four tables so far. Other paths, such as those used for signing
    // in, are left out.
    const auto count = [&] {
        int total = 0;
        for (const QString& p : paths)
            total += sent.sentTo(p);
        return total;
    };
    // The difference between two counts isolates the one search from whatever was sent earlier.
    const int before = count();
    const auto page =
        halvio::test::await(root->marketplace().searchProducts(QString(), 20, filters, 0));
    const int perPage = count() - before;
    // With fewer than 20 listings the request count would not describe a full page.
    if (!page.ok() || page.value->size() != 20)
        return 1;

    QList<double> firstCard;
    QList<double> frames;
    // Round -1 is a warm-up: it goes as far as the first card and then leaves before anything is
    // recorded, so 10 rounds build 11 windows.
    for (int round = -1; round < rounds; ++round) {
        QMainWindow window;
        window.resize(900, 900);
        auto* market = new halvio::MarketplacePage(root->marketplaceContext());
        window.setCentralWidget(market);
        window.show();
        // The page's own unfiltered load has to finish first, or its cards could be taken for the
        // result of the search.
        if (!halvio::test::waitForEvents([&] { return !market->isLoading(); }, 30000))
            return 1;
        auto* list = market->findChild<halvio::LazyList*>(u"marketplaceList"_s);
        bool painted = false;
        // An event filter sees the paint event before the viewport handles it, and returning false
        // lets the painting go ahead. A local struct can't reach main()'s variables, so the check
        // is passed in as a callback.
        struct PaintWatch : QObject {
            std::function<void()> onPaint;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    onPaint();
                return false;
            }
        } watch;
        QElapsedTimer clock;
        double ms = -1;
        watch.onPaint = [&] {
            // Only the first matching paint sets the time, as ms is negative until then. Paints
            // during loading are passed over, and the cast rejects a first row that is not a
            // product card.
            if (ms < 0 && !market->isLoading() && list->rowWidget(0) &&
                qobject_cast<halvio::MarketplaceProductCard*>(list->rowWidget(0))) {
                ms = double(clock.nsecsElapsed()) / 1e6;
                painted = true;
            }
        };
        list->viewport()->installEventFilter(&watch);
        // Started before the filters are applied, so the request and the backend's answer are part
        // of the time.
        clock.start();
        market->applyFilters(filters);
        if (!halvio::test::waitForEvents([&] { return painted; }, 30000))
            return 1;
        // Taken off before the scrolling, so the timed frames don't carry the extra callback.
        list->viewport()->removeEventFilter(&watch);
        if (round < 0)
            continue;
        firstCard.append(ms);
        // Scrolling the filtered list and the pages it pulls in.
        for (int offset = 0; offset < list->contentExtent() && offset < 20000; offset += 40) {
            // The loop reads contentExtent() again for each step, so pages that arrive meanwhile
            // make it longer. The 20,000 pixel cap limits a round to 500 frames.
            QElapsedTimer frame;
            frame.start();
            list->setScrollOffset(offset);
            // repaint() paints at once, where update() would only queue it and leave the painting
            // out of the time.
            list->viewport()->repaint();
            frames.append(double(frame.nsecsElapsed()) / 1e6);
            // Lets answers and queued work in between frames, after the frame's time has been
            // taken.
            QCoreApplication::processEvents();
        }
    }
    std::printf("listings 5000, sellers 20, filters city+price ascending, rounds %d, "
                "load average %s\n",
                rounds, qPrintable(loadAverage()));
    std::printf("requests per page of 20: %d (goal <= 4)\n", perPage);
    std::printf("first card after search: median %.1f ms, p95 %.1f ms (goal < 300 ms)\n",
                percentile(firstCard, 0.5), percentile(firstCard, 0.95));
    std::printf("scroll frames: %lld, median %.2f ms, p95 %.2f ms (goal < 8 ms)\n",
                qlonglong(frames.size()), percentile(frames, 0.5), percentile(frames, 0.95));
    return 0;
}
