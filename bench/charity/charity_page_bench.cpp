// The charity page over 5,000 items of 500 owners, a tenth of them anonymous, against a running
// halvio-backend that this program seeds (bench/charity/charity_page.sh starts one). Each round
// builds a new page and measures: the time from building it to the first card of the donations
// tab built and painted, the frame times while that tab moves from top to end in 60 px steps,
// the requests one load sends (the same whatever the number of items and owners), and an
// interest tap until the card shows the new count.

#include "app/charity_jobs/charity/charity_card.h"
#include "app/charity_jobs/charity/charity_page.h"
#include "app/charity_jobs/charity/charity_service.h"
#include "app/offline/offline_settings.h"
#include "platform/device/connectivity.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Each owner gets 5000 / 500 = 10 items. Keep this a multiple of 500: the seeding loop posts only
// full batches of 500, so a remainder would never be sent.
constexpr int kItems = 5000;
constexpr int kOwners = 500;

double quantile(QList<double> ms, double q) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

// The sum runs over the whole life of the recorder, so a caller takes it before and after a load
// and subtracts. A path missing from this list goes uncounted.
int restRequests(const halvio::test::SentRequests& sent) {
    int n = 0;
    for (const QString& path : {u"/rest/v1/charity_items_public"_s, u"/rest/v1/charity_interests"_s,
                                u"/rest/v1/rpc/get_charity_stats"_s, u"/rest/v1/profiles"_s})
        n += sent.sentTo(path);
    return n;
}

} // namespace

int main(int argc, char** argv) {
    // The page's copies and preferences go to a home of this run, as on a user's device: the test
    // folder's shared one holds every earlier run's users.
    QTemporaryDir home;
    // Must come before anything asks Qt for a standard path, or that path would still lie in the
    // real home.
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    // No argument means 5 rounds; text that is not a number reads as 0 and is raised to 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: run bench/charity/charity_page.sh\n");
        return 1;
    }
    halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    const QList<halvio::test::BackendHarness::User> owners =
        harness.createUsers(u"bench-charity"_s, kOwners);
    QJsonArray batch;
    const QStringList types{u"donation"_s, u"request"_s, u"urgent"_s};
    for (int i = 0; i < kItems; ++i) {
        // Owners repeat every 500 items, and 500 is a multiple of 10, so the anonymous items
        // gather on every tenth owner: all ten items of owner 10 (10, 510, 1010 and so on) are
        // anonymous, and none of owner 11's are.
        const auto& owner = owners.at(i % kOwners);
        if (!owner.valid())
            return 1;
        batch.append(QJsonObject{{u"user_id"_s, owner.id},
                                 {u"title"_s, u"عنصر خيري رقم %1"_s.arg(i)},
                                 {u"description"_s, u"وصف مفصل للعنصر الخيري رقم %1"_s.arg(i)},
                                 {u"type"_s, i % 2 == 0 ? types[0] : types[1 + i % 2]},
                                 {u"category"_s, u"books"_s},
                                 {u"city"_s, u"جدة"_s},
                                 {u"is_urgent"_s, i % 7 == 0},
                                 {u"is_anonymous"_s, i % 10 == 0}});
        if (batch.size() == 500) {
            harness.adminRest("POST", u"/rest/v1/charity_items"_s, batch);
            batch = {};
        }
    }
    // Declared before the client that sends through it, so it is destroyed after the client.
    halvio::test::SentRequests sent;
    auto options = harness.clientOptions(u"bench-reader"_s);
    options.networkAccessManager = &sent;
    auto client = harness.makeClient(options);
    // The sign-in returns an error text, and an empty one means success.
    if (!halvio::test::signInClient(*client, harness.createUser(u"bench-charity-reader"_s))
             .isEmpty())
        return 1;
    halvio::CharityService charity(*client, {});
    std::printf("charity page: %d items of %d owners, a tenth anonymous; 500 x 900 offscreen\n",
                kItems, kOwners);
    for (int round = 0; round < rounds; ++round) {
        // Taken before the page exists, so requests sent from its constructor count towards the
        // load.
        const int before = restRequests(sent);
        QElapsedTimer clock;
        clock.start();
        halvio::CharityServices services;
        services.charity = &charity;
        auto* page = new halvio::CharityPage(services);
        page->resize(500, 900);
        page->show();
        auto* list = halvio::test::findByName<halvio::LazyList>(page, u"charityCards_0"_s);
        halvio::test::waitForEvents([&] { return list && list->isVisible() && list->rowWidget(0); },
                                    60000);
        // Paints at once instead of queueing an update, so the first-card time includes the
        // painting.
        page->repaint();
        const double firstCard = double(clock.nsecsElapsed()) / 1e6;
        // The first card can show while the page still loads. Counting waits for the load to end,
        // but the first-card time is already taken.
        halvio::test::waitForEvents([&] { return !page->isLoading(); }, 60000);
        const int requests = restRequests(sent) - before;
        QList<double> frames;
        // The extent is read again at each step, so a change in the list's height moves the end.
        // The cap of 1500 frames stops the scroll after offset 89,940 in a taller list.
        for (int offset = 0; offset < list->contentExtent() && frames.size() < 1500; offset += 60) {
            QElapsedTimer frame;
            frame.start();
            list->setScrollOffset(offset);
            list->repaint();
            // Inside the timed span, so work the scroll step queued is charged to its frame.
            QApplication::processEvents();
            frames.append(double(frame.nsecsElapsed()) / 1e6);
        }
        // The taps below use row 0, which the list may not keep built while scrolled far away.
        list->setScrollOffset(0);
        QApplication::processEvents();
        QList<double> taps;
        for (int t = 0; t < 6; ++t) {
            // Looked up anew for each tap, so no card pointer is carried over from the one before.
            auto* card = list->rowWidget(0)->findChild<halvio::CharityCard*>();
            if (!card)
                break;
            const int count = card->item().interestCount;
            QElapsedTimer tap;
            tap.start();
            card->_toggleInterest();
            halvio::test::waitForEvents(
                [&] {
                    // The label is compared with the count read before the tap: from 3, the wait
                    // lasts until the text is no longer "3 مهتم" and the card is not busy.
                    auto* shown = card->findChild<QLabel*>(u"charityInterestCount"_s);
                    return !card->isBusy() && shown &&
                           shown->text() != QString::number(count) + u" مهتم"_s;
                },
                20000);
            taps.append(double(tap.nsecsElapsed()) / 1e6);
        }
        std::printf("round %d: first card %.1f ms, scroll frame p95 %.2f ms over %lld frames, "
                    "%d requests per load, interest tap median %.1f ms\n",
                    round + 1, firstCard, quantile(frames, 0.95), qlonglong(frames.size()),
                    requests, quantile(taps, 0.5));
        // The page has no parent to delete it. The list and card pointers die with it, so this
        // stays after their last use.
        delete page;
    }
    // Runs while the client, the service and the request recorder still exist; they are destroyed
    // only on return.
    halvio::test::settleClient(*client);
    return 0;
}
