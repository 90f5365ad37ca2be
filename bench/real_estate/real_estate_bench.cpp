// The real-estate screens against a running halvio-backend (bench/real_estate/real_estate.sh
// starts one) holding 5,000 listings of one owner, three photos each: the time from a filter
// chip's tap to the first card painted on the real-estate page (goal: under 300 ms); the
// owner's "عقاراتي" from its opening to the first card painted (goal: under 300 ms) and the
// 95th percentile of its scroll frames (goal: under 8 ms); and the requests one load of each
// sends (goal: the same whatever the number of listings). Photos decode off the UI thread at
// the card's size (NetworkImage through ImageLoader). The load average is printed beside the
// figures.
#include "app/home/app_services.h"
#include "app/media/media_api.h"
#include "app/offline/offline_settings.h"
#include "app/real_estate/my_properties_page.h"
#include "app/real_estate/property_card.h"
#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_page.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/sent_requests.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

double percentile(QList<double> ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms.isEmpty() ? 0 : ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

// Keeps the first three fields of the file, the averages over 1, 5 and 15 minutes; "?" stands in
// where the file cannot be opened, as on systems without /proc.
QString loadAverage() {
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : u"?"_s;
}

// A plain picture of 1600 x 1200 encoded in memory. The buffer writes straight into `bytes`, so
// the encoded data is complete once save() returns.
QByteArray jpeg(const QColor& colour) {
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Times the first paint of `list`'s viewport that shows a property card at its top.
struct FirstCardPaint : QObject {
    halvio::LazyList* list = nullptr;
    // Tells whether the page has settled; paints that come before it gives true are passed over.
    std::function<bool()> ready;
    QElapsedTimer clock;
    // Negative until a card's paint is seen. The waits in main() poll it as their end condition,
    // and once set it stops later paints from overwriting the figure.
    double ms = -1;
    // Gives false on every path, so the viewport still handles its events. A filter runs ahead of
    // the widget it watches, so the time is taken as the paint event arrives.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Paint || ms >= 0 || !ready())
            return false;
        // Row 0 may not be built yet, or may hold something other than a card; then `ms` stays
        // negative and the next paint is examined. The card may be the row itself or sit inside a
        // wrapper.
        QWidget* row = list->rowWidget(0);
        if (row &&
            (qobject_cast<halvio::PropertyCard*>(row) || row->findChild<halvio::PropertyCard*>()))
            ms = double(clock.nsecsElapsed()) / 1e6;
        return false;
    }
};

// Cities and types are both picked with n % 5, so they move in step: 1,000 of the 5,000 generated
// listings fall in each pair, and all the villas share one city. Changing the length of one list
// breaks that pairing.
const QStringList kCities{u"الرياض"_s, u"جدة"_s, u"الدمام"_s, u"مكة"_s, u"المدينة"_s};
const QStringList kTypes{u"apartment"_s, u"villa"_s, u"land"_s, u"office"_s, u"shop"_s};

} // namespace

int main(int argc, char** argv) {
    // The pages' copies and preferences go to a home of this run, as on a user's device: the test
    // folder's shared one holds every earlier run's users.
    QTemporaryDir home;
    // Set before the application object and before any standard path is looked up, since those
    // paths derive from HOME. `home` is declared first in main(), so its folder is removed after
    // the other locals are gone.
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    // Number of recorded rounds, 5 by default. An argument that is not a number gives 0: then just
    // the warm-up round runs, and the figures taken from the empty lists print as 0.
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: set HALVIO_TEST_BACKEND_DIR\n");
        return 2;
    }
    // The page's loads go through the connectivity check: without the backend as its probe,
    // this machine (no internet) counts as offline and every load gives the empty fallback.
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    // The hosts are names without scheme or port, so the host is cut out of the backend's URL.
    // Both probe settings have to be in place before the first page loads.
    halvio::OfflineSettings::current().probeHosts = {QUrl(harness.backend().url).host()};
    const auto owner = harness.createUser(u"bench-re-owner"_s, {{u"name"_s, u"مالك القياس"_s}});
    if (!owner.valid())
        return 2;
    // Stands in as the client's network manager so that its requests can be counted by path.
    // Declared before the client, it outlives it.
    halvio::test::SentRequests sent;
    auto options = harness.clientOptions();
    options.networkAccessManager = &sent;
    auto client = harness.makeClient(options);
    // The helper gives the reason of a failure as text; an empty string means the sign-in worked.
    if (const QString failed = halvio::test::signInClient(*client, owner); !failed.isEmpty()) {
        std::fprintf(stderr, "no sign-in: %s\n", qPrintable(failed));
        return 2;
    }

    // Three photos in the owner's folder (under its first listing), shared by every listing.
    QStringList photos;
    // Made ahead of the batches because the photos' paths contain its id. It is also the one
    // listing above 5,000 in the 5,001 that the summary prints.
    const QJsonArray first = harness
                                 .adminRest("POST", u"/rest/v1/real_estate_properties"_s,
                                            QJsonObject{{u"user_id"_s, owner.id},
                                                        {u"title"_s, u"عقار الصور"_s},
                                                        {u"city"_s, u"الرياض"_s},
                                                        {u"price"_s, 1000}})
                                 .toArray();
    if (first.isEmpty()) {
        std::fprintf(stderr, "the first listing was refused\n");
        return 2;
    }
    {
        halvio::MediaApi media(*client);
        const QList<QColor> colours{Qt::darkCyan, Qt::darkYellow, Qt::darkMagenta};
        // Uploads run one after another, which keeps photos[i] equal to the i-th picture. The
        // index at the end of the name keeps the three paths apart.
        for (int i = 0; i < 3; ++i) {
            const QString path = owner.id + u"/property_"_s + first[0][u"id"_s].toString() +
                                 u"_1700000000000_"_s + QString::number(i) + u".jpg"_s;
            const auto url = halvio::test::await(media.uploadMedia(jpeg(colours[i]), path));
            if (!url.ok()) {
                std::fprintf(stderr, "a photo was refused\n");
                return 2;
            }
            photos << *url.value;
        }
    }
    for (int batch = 0; batch < 10; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 500; ++i) {
            // Numbers run on across the batches: batch 3, i 20 gives 1520, and the last is 4999.
            // Every varying field derives from n, so repeated runs seed the same values.
            const int n = batch * 500 + i;
            // For n = 7: land, for rent, price 1500 + 259 = 1759, area 87, 3 bedrooms, 2
            // bathrooms. The price modulus is not reached, as 4999 * 37 is 184,963, so no two of
            // these listings share a price.
            rows.append(QJsonObject{
                {u"user_id"_s, owner.id},
                {u"title"_s, u"عقار القياس %1"_s.arg(n)},
                {u"description"_s, u"وصف عربي يمتد على سطرين في بطاقة العقار رقم %1"_s.arg(n)},
                {u"property_type"_s, kTypes[n % kTypes.size()]},
                {u"purpose"_s, n % 2 ? u"rent"_s : u"sale"_s},
                {u"price"_s, 1500 + (n * 37) % 900000},
                {u"currency"_s, u"SAR"_s},
                {u"city"_s, kCities[n % kCities.size()]},
                {u"area"_s, 80 + n % 400},
                {u"bedrooms"_s, 1 + n % 5},
                {u"bathrooms"_s, 1 + n % 3}});
        }
        const QJsonArray made =
            harness.adminRest("POST", u"/rest/v1/real_estate_properties"_s, rows).toArray();
        // The photo rows below need the ids the backend gave, so a short or refused answer ends
        // the run instead of leaving a smaller data set to be measured.
        if (made.size() != 500) {
            std::fprintf(stderr, "listings refused\n");
            return 2;
        }
        QJsonArray images;
        // Three rows for each listing, 1,500 a batch, all pointing to the same three uploaded
        // files. The row with order 0 is the main photo.
        for (const QJsonValue& listing : made) {
            for (int i = 0; i < 3; ++i)
                images.append(QJsonObject{{u"property_id"_s, listing[u"id"_s]},
                                          {u"image_url"_s, photos[i]},
                                          {u"image_order"_s, i},
                                          {u"is_main"_s, i == 0}});
        }
        if (harness.adminRest("POST", u"/rest/v1/property_images"_s, images).isNull()) {
            std::fprintf(stderr, "photo rows refused\n");
            return 2;
        }
    }
    // Built once the client is signed in and the listings exist, and shared by all rounds, so
    // whatever the services keep carries over from one round to the next.
    const std::shared_ptr<halvio::AppServices> root = halvio::AppServices::forClient(*client);
    // A running total since the client was made, over these five paths; requests to other paths,
    // such as the photo files, are left out. Callers take the difference of two readings.
    const auto requests = [&] {
        int total = 0;
        for (const QString& p :
             {u"/rest/v1/real_estate_properties"_s, u"/rest/v1/property_images"_s,
              u"/rest/v1/profiles"_s, u"/rest/v1/property_favorites"_s,
              u"/rest/v1/rpc/search_properties"_s})
            total += sent.sentTo(p);
        return total;
    };

    QList<double> chipCard, mineCard, frames;
    // Overwritten in each round, unlike the lists above, so the summary shows the last round's
    // counts.
    int chipRequests = 0, mineRequests = 0, mineShown = 0, pagesRead = 0, pageRequests = 0;
    // Round -1 is a warm-up whose times are not recorded: with 5 rounds the body starts 6 times
    // and 5 results are kept.
    for (int round = -1; round < rounds; ++round) {
        {
            // The page: the "شقق" chip to the first card painted.
            QMainWindow window;
            window.resize(900, 900);
            auto* page = new halvio::RealEstatePage(root->realEstateContext());
            window.setCentralWidget(page);
            window.show();
            // The page's first load must be over before the tap, or its requests and its time
            // would be mixed into the chip's figures.
            if (!halvio::test::waitForEvents([&] { return !page->isLoading(); }, 60000)) {
                std::fprintf(stderr, "the page did not load\n");
                return 1;
            }
            // Both widgets are found by object name, so renaming them in the page ends the
            // benchmark here.
            auto* list = page->findChild<halvio::LazyList*>(u"realEstateList"_s);
            auto* chip = page->findChild<QPushButton*>(u"realEstateQuickFilter1"_s);
            if (!list || !chip) {
                std::fprintf(stderr, "no list or chip on the page\n");
                return 1;
            }
            FirstCardPaint watch;
            watch.list = list;
            // Cards of the earlier load may still be on show while the filter's load runs; paints
            // during loading therefore do not count.
            watch.ready = [&] { return !page->isLoading(); };
            list->viewport()->installEventFilter(&watch);
            // The requests are read before the clock starts, which keeps the counting out of the
            // measured time.
            const int before = requests();
            watch.clock.start();
            chip->click();
            if (!halvio::test::waitForEvents([&] { return watch.ms >= 0; }, 60000)) {
                std::fprintf(stderr, "no card after the chip: %d listings\n",
                             int(page->listings().size()));
                return 1;
            }
            list->viewport()->removeEventFilter(&watch);
            chipRequests = requests() - before;
            if (round >= 0)
                chipCard.append(watch.ms);
        }
        {
            // "عقاراتي": the owner's 5,000 from the opening to the first card, then scrolling.
            QMainWindow window;
            window.resize(900, 900);
            const int before = requests();
            QElapsedTimer clock;
            // Started ahead of the constructor, so building the page and whatever it begins
            // loading belong to the figure. The request count is read earlier for the same reason.
            clock.start();
            auto* mine = new halvio::MyPropertiesPage(root->realEstateContext());
            window.setCentralWidget(mine);
            auto* list = mine->findChild<halvio::LazyList*>(u"propertyList"_s);
            if (!list) {
                std::fprintf(stderr, "no list of own listings\n");
                return 1;
            }
            FirstCardPaint watch;
            watch.list = list;
            watch.ready = [&] { return !mine->isBusy(); };
            // Copying the timer copies its starting point, so the filter measures from before the
            // page was built.
            watch.clock = clock;
            list->viewport()->installEventFilter(&watch);
            // Shown after the filter is installed; otherwise the first paint could pass unseen.
            window.show();
            if (!halvio::test::waitForEvents([&] { return watch.ms >= 0; }, 60000)) {
                std::fprintf(stderr, "no card: %d listings\n", int(mine->listings().size()));
                return 1;
            }
            list->viewport()->removeEventFilter(&watch);
            mineRequests = requests() - before;
            // What had been read when the first card was painted, which may be fewer than the
            // owner's 5,001.
            mineShown = int(mine->listings().size());
            // The warm-up round ends here and does no scrolling; leaving the scope destroys its
            // window.
            if (round < 0)
                continue;
            mineCard.append(watch.ms);
            const int beforeScroll = requests();
            pagesRead = 0;
            QObject::connect(mine, &halvio::MyPropertiesPage::moreLoaded, mine,
                             [&pagesRead] { ++pagesRead; });
            // The list reads a page at a time: at its end the next page is awaited (untimed)
            // before the scrolling goes on, as a reader's would pause there.
            for (int offset = 0; offset < 20000; offset += 40) {
                // With content 5,000 px high and a viewport of 900, the last full view starts at
                // 4,100, so the step to 4,120 is the first that waits for more.
                if (offset >= list->contentExtent() - list->viewport()->height()) {
                    if (!mine->hasMore())
                        break;
                    const int shown = int(mine->listings().size());
                    halvio::test::waitForEvents(
                        [&] { return mine->listings().size() > shown || !mine->hasMore(); }, 60000);
                    // Nothing was added, either because the list ended or because the wait ran
                    // out, so the scrolling stops here.
                    if (mine->listings().size() == shown)
                        break;
                }
                QElapsedTimer frame;
                frame.start();
                list->setScrollOffset(offset);
                // repaint() paints before it returns, so the frame's time covers the move and the
                // painting. Events are served after the reading, which keeps replies that arrive
                // between frames out of it.
                list->viewport()->repaint();
                frames.append(double(frame.nsecsElapsed()) / 1e6);
                QCoreApplication::processEvents();
            }
            pageRequests = requests() - beforeScroll;
        }
    }
    std::printf(
        "listings 5001 of one owner, 3 photos each, 900 x 900, rounds %d, load average %s\n",
        rounds, qPrintable(loadAverage()));
    // With the default 5 rounds the p95 is simply the slowest one. The frame figures further down
    // pool the steps of all recorded rounds.
    std::printf("filter chip to first card: median %.1f ms, p95 %.1f ms (goal < 300 ms), "
                "requests %d\n",
                percentile(chipCard, 0.5), percentile(chipCard, 0.95), chipRequests);
    std::printf("own listings to first card: median %.1f ms, p95 %.1f ms (goal < 300 ms), "
                "%d listings shown, requests %d\n",
                percentile(mineCard, 0.5), percentile(mineCard, 0.95), mineShown, mineRequests);
    std::printf("own list scroll frames: %lld, median %.2f ms, p95 %.2f ms (goal < 8 ms)\n",
                qlonglong(frames.size()), percentile(frames, 0.5), percentile(frames, 0.95));
    std::printf("own list pages read while scrolling (last round): %d, requests %d\n", pagesRead,
                pageRequests);
    return 0;
}
