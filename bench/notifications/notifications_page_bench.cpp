// The notifications tab against a running halvio-backend, with 1,000 rows from 300 senders:
// the time from building the tab to its first painted row, the CPU time of shaping one
// delivery of those rows, the paint time of each scroll step to the end of the list, and the
// time from a second client's stored notification to its row on the open tab. Needs the backend
// of tests/backend/fixture (HALVIO_TEST_BACKEND_DIR); bench/notifications/notifications_page.sh
// starts and stops one.

#include "app/notifications/notification_feed.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/notifications_page.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

constexpr int kRows = 1000;
// The rows go round the senders in turn: 1,000 rows give the first 100 senders four rows each and
// the other 200 three.
constexpr int kSenders = 300;

// Sorts a copy and takes the sample nearest to rank q * (n - 1). For the 20 shaping runs the 95th
// percentile is int(0.95 * 19 + 0.5) = index 18, the second slowest, so a single outlier doesn't
// set it. An empty list gives 0.
double percentile(QList<double> ms, double q) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(q * double(ms.size() - 1) + 0.5));
}

// Processor time used by the calling thread alone, in milliseconds. Waiting and the work of other
// threads don't count. Only the difference of two readings taken on the same thread has a meaning.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    // At least one round, as the scrolling and the second client are measured in round 0 only.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend (HALVIO_TEST_BACKEND_DIR)\n");
        return 1;
    }
    const auto reader = harness.createUser(u"bench-notify-reader"_s);
    const QList<test::BackendHarness::User> senders =
        harness.createUsers(u"bench-notify-sender"_s, kSenders);
    // A missing sender would leave senders.at() out of range while the rows are built.
    if (!reader.valid() || senders.size() != kSenders)
        return 1;
    // Kinds the tab lists, each on a target of its own so none fold together.
    static const QStringList kinds = {u"comment"_s, u"mention"_s, u"follow"_s, u"reply"_s,
                                      u"like"_s};
    // Read once and used for all rows and for the window's start, so the ages are exact: row i is
    // i minutes old, and the oldest, i = 999, is 16 hours and 39 minutes old.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray rows;
    // Sender and kind both follow from i. As 300 is a multiple of the five kinds, a sender keeps
    // to one kind: sender 7 has rows 7, 307, 607 and 907, all of them follows. Every third row is
    // already read, 334 in all.
    for (int i = 0; i < kRows; ++i)
        rows.append(
            QJsonObject{{u"receiver_id"_s, reader.id},
                        {u"sender_id"_s, senders.at(i % kSenders).id},
                        {u"type"_s, kinds.at(i % kinds.size())},
                        {u"ref_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {u"read"_s, i % 3 == 0},
                        {u"created_at"_s, now.addSecs(-60 * i).toString(Qt::ISODateWithMs)}});
    harness.adminRest("POST", u"/rest/v1/notifications"_s, rows);
    // Signs in after the rows are stored, so the tab's first load finds them all.
    test::SignedInClient a(harness, reader);
    NotificationsApi api(a.client());

    // Shaping one delivery: the rows and the senders' profiles as the stream reads them.
    const QJsonArray delivered =
        harness
            .adminRest("GET", u"/rest/v1/notifications?order=created_at.desc&receiver_id=eq."_s +
                                  reader.id)
            .toArray();
    // All 300 ids go into one filter, so the profiles come with a single request.
    QStringList ids;
    for (const auto& s : senders)
        ids.append(s.id);
    // Keyed by user id, the form in which shape() takes the senders' profiles.
    QHash<QString, QJsonObject> profiles;
    for (const QJsonValue& p :
         harness.adminRest("GET", u"/rest/v1/profiles?id=in.("_s + ids.join(u',') + u")"_s)
             .toArray())
        profiles.insert(p[u"id"_s].toString(), p.toObject());
    // The same settings serve all 20 runs. The window's start is counted back from the time the
    // rows were dated by.
    NotificationFeed::Shaping shaping;
    shaping.me = reader.id;
    shaping.live = true;
    shaping.windowStart = now.addDays(-NotificationFeed::kWindowDays);
    QList<double> shapingCpu;
    qsizetype items = 0;
    // Repeats the shaping on the same input. The rows and profiles were fetched beforehand, so no
    // network work falls between the two clock readings.
    for (int i = 0; i < 20; ++i) {
        const double before = threadCpuMs();
        // Shaping takes two steps, and both are timed: usableRows() reads the delivered array, and
        // shape() turns its result and the profiles into the items to show.
        const QList<QJsonObject> usable = NotificationFeed::usableRows(delivered, shaping);
        const QList<AppNotification> shaped = NotificationFeed::shape(usable, profiles, shaping);
        shapingCpu.append(threadCpuMs() - before);
        items = shaped.size();
    }

    QList<double> firstRow, steps;
    qsizetype shown = 0;
    // Stays at -1 until the second client's row is seen, and is printed as -1 if it doesn't appear
    // within 20 seconds.
    double liveMs = -1;
    for (int round = 0; round < rounds; ++round) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(500, 900);
        auto* layout = new QVBoxLayout(&window);
        QElapsedTimer clock;
        // Starts before the tab is built, so the time includes its construction and the loading of
        // the rows.
        clock.start();
        auto* page = new NotificationsPage({&api}, &window);
        layout->addWidget(page);
        window.show();
        LazyList* list = page->findChild<LazyList*>(u"notifications_list"_s);
        // Rows in the data are not enough: the list must also have built the widget of its first
        // row, or the repaint below would have nothing to time.
        if (!list || !halvio::test::waitForEvents(
                         [&] { return !page->shownRows().isEmpty() && list->rowWidget(0); }, 30000))
            return 1;
        window.repaint();
        firstRow.append(double(clock.nsecsElapsed()) / 1e6);
        // Later rounds add only a first-row time.
        if (round > 0)
            continue;
        shown = page->shownRows().size();
        // Down to the end of the list, one 120-pixel step at a time.
        int last = -1;
        // The end is reached when a step no longer moves the offset. If the list ends at 1,000,
        // the steps go 960, 1,000, 1,000 and the loop stops; that last step without movement is
        // among the samples. Starting from -1 makes sure at least one step is taken.
        while (list->scrollOffset() != last) {
            last = list->scrollOffset();
            QElapsedTimer step;
            step.start();
            list->setScrollOffset(last + 120);
            window.repaint();
            steps.append(double(step.nsecsElapsed()) / 1e6);
            // Comes after the step's time is taken, so other queued work is not counted as
            // painting.
            QCoreApplication::processEvents();
        }
        // A second client's notification, timed to the redraw that shows its row.
        test::SignedInClient b(harness, harness.createUser(u"bench-notify-live"_s));
        NotificationsApi other(b.client());
        QElapsedTimer live;
        QObject::connect(page, &NotificationsPage::listShown, page, [&] {
            // The timer is not valid before start(), so redraws during the wait below are ignored,
            // and once liveMs is set later redraws can't change it. The row is recognised by its
            // sender, a user made just for this and not one of the 300.
            if (liveMs < 0 && live.isValid())
                for (const AppNotification& n : page->shownRows())
                    if (n.senderId == b.userId())
                        liveMs = double(live.nsecsElapsed()) / 1e6;
        });
        // Gives the open tab and the new client a second to finish what they are doing before the
        // clock starts.
        QTest::qWait(1000);
        // Started before the notification is sent, so the time covers storing it, delivering it
        // and redrawing the list.
        live.start();
        // Runs alongside the wait that follows, which needs the event loop to see the row arrive.
        spawn(other.createNotification(reader.id, b.userId(), u"mention"_s,
                                       QUuid::createUuid().toString(QUuid::WithoutBraces)),
              u"bench notification"_s);
        (void)halvio::test::waitForEvents([&] { return liveMs >= 0; }, 20000);
        b.settle();
    }
    // The casts make the arguments match %lld, whatever type qsizetype is on the platform.
    std::printf("shaping one delivery of %lld rows into %lld items: CPU median %.2f ms, "
                "p95 %.2f ms\n",
                qlonglong(delivered.size()), qlonglong(items), percentile(shapingCpu, 0.5),
                percentile(shapingCpu, 0.95));
    std::printf("first painted row: median %.1f ms, p95 %.1f ms (%d rounds)\n",
                percentile(firstRow, 0.5), percentile(firstRow, 0.95), rounds);
    std::printf("scroll step paint: median %.2f ms, p95 %.2f ms (%lld steps, %lld rows shown)\n",
                percentile(steps, 0.5), percentile(steps, 0.95), qlonglong(steps.size()),
                qlonglong(shown));
    std::printf("a second client's row shown after: %.0f ms\n", liveMs);
    a.settle();
    return 0;
}
