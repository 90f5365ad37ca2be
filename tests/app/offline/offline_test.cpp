/*
 * Tests the offline layer without a backend: cached copies, connectivity checks, retried calls,
 * the banner and content switch, and the queue when nobody is signed in. Connectivity results come
 * from an override and probe answers from a local HTTP server, so a test picks what the service
 * sees, drives the event loop, and then reads the service's state or a widget. The services, their
 * settings and the boxes are process-wide, so tests start from the baseline that init() sets and
 * put back settings they change. Work that must overlap is held back by a semaphore or by the
 * server's hold flag, which fixes the order without relying on timing.
 */
#include "app/offline/connectivity_banner.h"
#include "app/offline/net_access_io.h"
#include "app/offline/network_aware.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_queue_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/offline_settings.h"
#include "app/offline/while_shown.h"
#include "platform/device/connectivity.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>
#include <QtTest>
#include <utility>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// Answers every request with the given status and an empty body.
class StatusServer : public QTcpServer {
public:
    // Read when the answer is written, not when the request arrives, so a held request gets the
    // status in force at release().
    int status = 204;
    int hits = 0;
    // While set, requests wait for release().
    bool hold = false;
    // Port 0 lets the system pick a free port, so url() is meaningful only once this constructor
    // has started listening.
    StatusServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, hence the loop until
            // none is left.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    // Counted before the hold check, so a test can see that a request has arrived
                    // while its answer is still being held.
                    ++hits;
                    if (hold)
                        m_held.append(s);
                    else
                        answer(s);
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // Clears the flag first, so requests that come later are answered directly, and empties the
    // list before answering. A client that gave up meanwhile has had its socket deleted, which
    // leaves a null pointer here to skip.
    void release() {
        hold = false;
        for (const QPointer<QTcpSocket>& s : std::exchange(m_held, {}))
            if (s)
                answer(s);
    }
    QString url() const { return u"http://127.0.0.1:%1/health"_s.arg(serverPort()); }

private:
    void answer(QTcpSocket* s) {
        s->write("HTTP/1.1 " + QByteArray::number(status) +
                 " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Closes only after the pending bytes are written, so the answer is not cut off.
        s->disconnectFromHost();
    }
    // QPointer because a socket deletes itself on disconnect, possibly while it is still listed
    // here.
    QList<QPointer<QTcpSocket>> m_held;
};

// Runs an event loop until the task ends, so the probe server, which lives in this same thread,
// can answer meanwhile. A plain blocking wait would stall both sides.
template <typename T> T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

} // namespace

// Whether a started task ended well within the tests' limit.
template <typename T> bool endsWell(const std::shared_ptr<test::Pending<T>>& task) {
    return task->wait(test::kAwaitLimit) && task->ok();
}

class TestOffline : public QObject {
    Q_OBJECT
private:
    // Declared before the store, so the store is destroyed first and its directory is removed
    // after it.
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    StatusServer m_probe;

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_store = std::make_unique<PreferenceStore>(m_dir.filePath(u"prefs.json"_s));
        OfflineSettings::current().probeUrl = m_probe.url();
        OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
        // Keeps the pauses between attempts short; safeApiCallAttempts allows its timed case 2
        // seconds in all, pauses included.
        OfflineService::setPauseUnitForTesting(std::chrono::milliseconds(40));
    }

    // Qt Test runs this before each test function and again for each data row. Wifi with a probe
    // answering 204 is the online baseline, and the reset drops state that an earlier test left in
    // the shared service.
    void init() {
        Connectivity::instance().setOverride(QStringList{u"wifi"_s});
        m_probe.status = 204;
        OfflineService::instance().resetForTesting();
    }

    void cacheRoundTripAndRemoval() {
        OfflineCacheService::saveJson(u"notes_cache"_s, QJsonValue(QJsonArray{1, u"ب"_s}));
        Box& box = OfflineCacheService::boxFor({});
        const QJsonValue raw = box.get(OfflineCacheService::storageKey(u"notes_cache"_s, {}));
        QVERIFY(raw.toString().startsWith(u"{\"ts\":\""_s)); // "ts" first, then "v"
        QCOMPARE(OfflineCacheService::loadJson(u"notes_cache"_s).value(),
                 QJsonValue(QJsonArray{1, u"ب"_s}));
        // Saving no value removes the entry itself, as the box check below confirms, rather than
        // storing a null.
        OfflineCacheService::saveJson(u"notes_cache"_s, std::nullopt);
        QVERIFY(!OfflineCacheService::loadJson(u"notes_cache"_s));
        QVERIFY(!box.contains(OfflineCacheService::storageKey(u"notes_cache"_s, {})));
    }

    // A copy written aside lands whole in the same form; a save of the key made after it wins
    // whichever finishes first, and clearing the user's entries drops one still being made.
    void cacheWrittenAside() {
        // A gated build holds a pool thread while it waits. With a single thread, the ungated save
        // queued behind it could not finish first, and the overtaking case below would stall until
        // the gate gives up after 20 seconds.
        QThreadPool::globalInstance()->setMaxThreadCount(
            std::max(2, QThreadPool::globalInstance()->maxThreadCount()));
        const QString key = u"aside_cache"_s;
        Box& box = OfflineCacheService::boxFor({});
        const QString stored = OfflineCacheService::storageKey(key, {});
        const auto value = [](const QJsonValue& v) { return [v] { return v; }; };
        // Each gated build waits for its gate; given up after a while, so no thread waits on. The
        // build shares its gate, which outlives a test that stops early.
        const auto gated = [](const std::shared_ptr<QSemaphore>& gate, const QJsonValue& v) {
            return [gate, v] {
                gate->tryAcquire(1, 20000);
                return v;
            };
        };

        const auto plain = test::start(
            OfflineCacheService::saveJsonAside(key, value(QJsonValue(QJsonArray{1, u"ب"_s}))));
        QVERIFY(endsWell(plain));
        QVERIFY(box.get(stored).toString().startsWith(u"{\"ts\":\""_s));
        QCOMPARE(OfflineCacheService::loadJson(key).value(), QJsonValue(QJsonArray{1, u"ب"_s}));

        const auto first = std::make_shared<QSemaphore>();
        const auto overtaken =
            test::start(OfflineCacheService::saveJsonAside(key, gated(first, u"older"_s)));
        // Saved while the build of "older" is still held, so that build finishes last. Its result
        // has to be discarded, because the order in which saves were asked for decides, not the
        // order in which they end.
        OfflineCacheService::saveJson(key, QJsonValue(u"newer"_s));
        first->release();
        QVERIFY(endsWell(overtaken));
        QCOMPARE(OfflineCacheService::loadJson(key).value(), QJsonValue(u"newer"_s));

        // The same rule between two saves written aside: "earlier" is asked for first but
        // completes after "later", and must not replace it.
        const auto second = std::make_shared<QSemaphore>();
        const auto slower =
            test::start(OfflineCacheService::saveJsonAside(key, gated(second, u"earlier"_s)));
        const auto later = test::start(OfflineCacheService::saveJsonAside(key, value(u"later"_s)));
        QVERIFY(endsWell(later));
        second->release();
        QVERIFY(endsWell(slower));
        QCOMPARE(OfflineCacheService::loadJson(key).value(), QJsonValue(u"later"_s));

        const auto third = std::make_shared<QSemaphore>();
        const auto cleared =
            test::start(OfflineCacheService::saveJsonAside(key, gated(third, u"gone"_s)));
        // Clears while the build is still held. Once released, the build ends normally but must
        // store nothing, or a cleared user's data would come back.
        OfflineCacheService::clearForUser({});
        third->release();
        QVERIFY(endsWell(cleared));
        QVERIFY(!box.contains(stored));
    }

    void cacheAge_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("returned");
        // The age rows are offsets from this moment: 86340 seconds is 24 hours less a minute, and
        // 86401 is 24 hours plus a second. The minute of slack keeps the first of them fresh even
        // if the run is slow to reach it.
        const QDateTime now = QDateTime::currentDateTime();
        const auto ts = [](const QDateTime& t) { return t.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s); };
        QTest::newRow("fresh") << u"{\"ts\":\"%1\",\"v\":1}"_s.arg(ts(now)) << true;
        QTest::newRow("23h59m") << u"{\"ts\":\"%1\",\"v\":1}"_s.arg(ts(now.addSecs(-86340)))
                                << true;
        QTest::newRow("24h and a second")
            << u"{\"ts\":\"%1\",\"v\":1}"_s.arg(ts(now.addSecs(-86401))) << false;
        // A time ahead of the clock gives a negative age, which counts as fresh.
        QTest::newRow("future") << u"{\"ts\":\"%1\",\"v\":1}"_s.arg(ts(now.addDays(2))) << true;
        QTest::newRow("ts not text") << u"{\"ts\":5,\"v\":1}"_s << false;
        QTest::newRow("not json") << u"garbage"_s << false;
        QTest::newRow("bad time") << u"{\"ts\":\"yesterday\",\"v\":1}"_s << false;
    }

    void cacheAge() {
        QFETCH(QString, stored);
        QFETCH(bool, returned);
        const QString key = OfflineCacheService::storageKey(u"k"_s, {});
        Box& box = OfflineCacheService::boxFor({});
        // Written straight into the box, because saveJson would stamp the present time and could
        // not produce stale or malformed entries.
        box.put(key, stored);
        QCOMPARE(OfflineCacheService::loadJson(u"k"_s).has_value(), returned);
        QVERIFY(box.contains(key)); // a stale entry stays until overwritten
    }

    void cacheKeysArePerUser() {
        QVERIFY(OfflineCacheService::storageKey(u"k"_s, u"a"_s) !=
                OfflineCacheService::storageKey(u"k"_s, u"b"_s));
        Box& a = OfflineCacheService::boxFor(u"a"_s);
        Box& b = OfflineCacheService::boxFor(u"b"_s);
        a.put(OfflineCacheService::storageKey(u"k"_s, u"a"_s), u"x"_s);
        b.put(OfflineCacheService::storageKey(u"k"_s, u"b"_s), u"y"_s);
        OfflineCacheService::clearForUser(u"a"_s);
        QVERIFY(!a.contains(OfflineCacheService::storageKey(u"k"_s, u"a"_s)));
        QVERIFY(b.contains(OfflineCacheService::storageKey(u"k"_s, u"b"_s)));
    }

    // Copies an earlier version kept in the preference file move to the boxes, and the file
    // keeps everything else.
    void entriesInThePreferenceFileMoveToTheBoxes() {
        // Users and keys of this run: the boxes outlive it.
        const QString u1 = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString u2 = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString mine = OfflineCacheService::storageKey(u"notes_cache"_s, u1);
        // Belongs to no user; the id in its name only keeps the key unique to this run.
        const QString nobodys = OfflineCacheService::storageKey(u"feed_"_s + u1, {});
        const QString kept = OfflineCacheService::storageKey(u"chat_1"_s, u2);
        const QString fresh = u"{\"ts\":\"%1\",\"v\":[1]}"_s.arg(
            QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
        m_store->setString(mine, fresh);
        m_store->setString(nobodys, u"old"_s);
        m_store->setString(kept, u"older"_s);
        // Has the cache prefix but no valid remainder. It still counts as moved and leaves the
        // file, though no box is checked for it.
        m_store->setString(u"offline_cache/broken"_s, u"x"_s);
        m_store->setString(u"theme_mode"_s, u"dark"_s);
        // This user's box already holds a copy under the same key. The move has to keep it and
        // drop the one from the file, as the check for "newer" below shows.
        OfflineCacheService::boxFor(u2).put(kept, u"newer"_s);

        // Four entries carry the cache prefix: mine, nobodys, kept and the broken one. The
        // overwritten-by-box case is included in the count, and theme_mode is not.
        QCOMPARE(OfflineCacheService::moveEntriesFrom(*m_store), 4);
        QCOMPARE(m_store->keys(), QStringList{u"theme_mode"_s});
        // A second store on the same path reads what is on disk, so this shows the removal was
        // saved and not merely made in memory.
        PreferenceStore reread(m_store->filePath());
        QCOMPARE(reread.keys(), QStringList{u"theme_mode"_s});
        QCOMPARE(OfflineCacheService::boxFor(u1).get(mine).toString(), fresh);
        QCOMPARE(OfflineCacheService::boxFor({}).get(nobodys).toString(), u"old"_s);
        QCOMPARE(OfflineCacheService::boxFor(u2).get(kept).toString(), u"newer"_s);
        // Moving again finds nothing, so the move can be repeated at every start.
        QCOMPARE(OfflineCacheService::moveEntriesFrom(*m_store), 0);
    }

    // An empty list means offline, and a single kind other than "none" is enough to be online,
    // even next to a "none".
    void offlineFromResults_data() {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("offline");
        QTest::newRow("empty") << QStringList{} << true;
        QTest::newRow("none") << QStringList{u"none"_s} << true;
        QTest::newRow("none twice") << QStringList{u"none"_s, u"none"_s} << true;
        QTest::newRow("wifi") << QStringList{u"wifi"_s} << false;
        QTest::newRow("none and wifi") << QStringList{u"none"_s, u"wifi"_s} << false;
    }

    void offlineFromResults() {
        QFETCH(QStringList, kinds);
        QFETCH(bool, offline);
        QCOMPARE(OfflineService::_isOfflineFromResults(kinds), offline);
    }

    void checkConnectivityUsesTheProbe_data() {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("wifi, probe ok") << QStringList{u"wifi"_s} << 204 << QStringList{u"wifi"_s};
        QTest::newRow("wifi, probe 500") << QStringList{u"wifi"_s} << 500 << QStringList{u"none"_s};
        QTest::newRow("wifi, probe 404") << QStringList{u"wifi"_s} << 404 << QStringList{u"none"_s};
        // A redirect proves that a server answered, so it counts as reachable, while 404 and 500
        // do not.
        QTest::newRow("wifi, redirect") << QStringList{u"wifi"_s} << 301 << QStringList{u"wifi"_s};
        // The probe would answer 204 here, yet the result stays "none": a good probe never
        // overrides a missing connection.
        QTest::newRow("none, no probe") << QStringList{u"none"_s} << 204 << QStringList{u"none"_s};
    }

    void checkConnectivityUsesTheProbe() {
        QFETCH(QStringList, kinds);
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        Connectivity::instance().setOverride(kinds);
        m_probe.status = status;
        QCOMPARE(run(OfflineService::instance()._checkConnectivity()), expected);
    }

    void safeApiCallOfflineSkipsTheCall() {
        Connectivity::instance().setOverride(QStringList{u"none"_s});
        int calls = 0;
        std::function<QCoro::Task<int>()> call = [&calls]() -> QCoro::Task<int> {
            ++calls;
            co_return 7;
        };
        QCOMPARE(run(OfflineService::instance().safeApiCall<int>(call, -1, 2)), -1);
        QCOMPARE(calls, 0);
    }

    void safeApiCallAttempts() {
        // Fails once, then answers: the second attempt's result comes back.
        int calls = 0;
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. The
        // named std::function therefore has to live until the call is done, as do the counters
        // captured by reference.
        std::function<QCoro::Task<int>()> flaky = [&calls]() -> QCoro::Task<int> {
            if (++calls == 1)
                throw std::runtime_error("first fails");
            co_return 42;
        };
        QCOMPARE(run(OfflineService::instance().safeApiCall<int>(flaky, -1, 2)), 42);
        QCOMPARE(calls, 2);

        // Never answers: two timed-out attempts, then the fallback.
        int slowCalls = 0;
        std::function<QCoro::Task<int>()> hangs = [&slowCalls]() -> QCoro::Task<int> {
            // Counted before the sleep: an attempt given up on may still wake later, after this
            // test has returned, so nothing past the suspension may touch the test's locals.
            ++slowCalls;
            co_await QCoro::sleepFor(std::chrono::seconds(5));
            co_return 1;
        };
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(run(OfflineService::instance().safeApiCall<int>(hangs, -1, 2,
                                                                 std::chrono::milliseconds(150))),
                 -1);
        QCOMPARE(slowCalls, 2);
        // Two attempts of 150 ms take about 300 ms plus the pause. Without the timeout they would
        // take 10 seconds, so the bound proves that both were cut short.
        QVERIFY(timer.elapsed() < 2000);

        // No attempts: the call never runs.
        int none = 0;
        std::function<QCoro::Task<int>()> counted = [&none]() -> QCoro::Task<int> {
            ++none;
            co_return 1;
        };
        QCOMPARE(run(OfflineService::instance().safeApiCall<int>(counted, -1, 0)), -1);
        QCOMPARE(none, 0);
    }

    void safeApiCallAsksNothingOnceThePageWent() {
        // The page goes while the connectivity check runs: its read is never called.
        int calls = 0;
        auto page = std::make_unique<QObject>();
        std::function<QCoro::Task<int>()> read =
            whileShown<int>(page.get(), [&calls]() -> QCoro::Task<int> {
                ++calls;
                co_return 7;
            });
        // A QCoro task starts running at once, up to its first suspension. The call is thus
        // already waiting on its connectivity check when the page is destroyed on the next line.
        QCoro::Task<int> pending = OfflineService::instance().safeApiCall<int>(read, -1, 2);
        page.reset();
        // A page that has gone yields a default-made int, 0, and not the fallback -1. The two
        // values tell "nobody is waiting any more" apart from "the call failed".
        QCOMPARE(run(std::move(pending)), 0);
        QCOMPARE(calls, 0);

        // The page goes while its first attempt fails: the retry after the pause asks nothing.
        int tries = 0;
        auto second = std::make_unique<QObject>();
        std::function<QCoro::Task<int>()> failing =
            whileShown<int>(second.get(), [&tries, &second]() -> QCoro::Task<int> {
                ++tries;
                // Destroys the page from inside its own read, so the failure that follows reaches
                // the retry logic with the page already gone. Of the three attempts allowed, only
                // this one runs.
                second.reset();
                throw std::runtime_error("fails while its page closes");
                // Never reached, but a co_ keyword is what makes the lambda a coroutine; without
                // one the exception would be thrown at the call instead of being carried by the
                // task.
                co_return 1;
            });
        QCOMPARE(run(OfflineService::instance().safeApiCall<int>(failing, -1, 3)), 0);
        QCOMPARE(tries, 1);
    }

    void initializeAndEvents() {
        OfflineService& service = OfflineService::instance();
        Connectivity::instance().setOverride(QStringList{u"none"_s});
        run(service.initialize());
        QVERIFY(service.initialized());
        QCOMPARE(service.isOffline.value(), true);

        // Back online through the machine's event: one reconnection counted.
        Connectivity::instance().setOverride(QStringList{u"ethernet"_s});
        QVERIFY(halvio::test::waitFor([&] { return !service.isOffline.value(); }));
        // Counts changes from offline to online. The exact figures here, 1 and then 2 after the
        // failed probe recovers, depend on the reset in init().
        QCOMPARE(service.reconnectCount.value(), 1);

        // The periodic re-check sees the probe fail.
        m_probe.status = 503;
        run(service._verifyConnectivity());
        QCOMPARE(service.isOffline.value(), true);
        // The machine still reports ethernet; the failed probe alone turns the published result
        // into "none".
        QCOMPARE(service.lastResults.value(), QStringList{u"none"_s});
        m_probe.status = 204;
        run(service._verifyConnectivity());
        QCOMPARE(service.reconnectCount.value(), 2);
    }

    void aCheckFromBeforeAResetLeavesTheStateAlone() {
        OfflineService& service = OfflineService::instance();
        run(service.initialize());
        QCOMPARE(service.isOffline.value(), false);
        // A connection event starts a check that waits on the probe.
        m_probe.hold = true;
        // Taken before the override, since the change itself sets off the check whose request is
        // awaited below.
        const int before = m_probe.hits;
        Connectivity::instance().setOverride(QStringList{u"ethernet"_s});
        QVERIFY(halvio::test::waitFor([&] { return m_probe.hits > before; }));
        // The next test's state, set by hand while that check is still out.
        service.resetForTesting();
        service.isOffline.set(true);
        m_probe.release();
        // The late answer (online) must not turn it back.
        QVERIFY(!halvio::test::waitFor([&] { return !service.isOffline.value(); }, 1000));
        QCOMPARE(service.isOffline.value(), true);
    }

    void bannerFollowsTheState() {
        OfflineService& service = OfflineService::instance();
        // The state is set by hand here: no re-check of the real connection may land between.
        service.setRecheckIntervalForTesting(std::chrono::hours(1));
        run(service.initialize());
        service.isOffline.set(true);
        auto page = std::make_unique<ConnectivityBanner>(new QLabel(u"الصفحة"_s));
        page->resize(400, 300);
        page->show();
        // Already offline: the red bar is there at once.
        QVERIFY(page->barShown());
        QVERIFY(!page->barRestored());
        halvio::test::saveScreenshot(page.get(), u"connectivity_banner_lost"_s);

        service.isOffline.set(false);
        QVERIFY(page->barShown());
        QVERIFY(page->barRestored());
        // Dropping again within the 3 seconds turns it red and keeps it.
        service.isOffline.set(true);
        QVERIFY(!page->barRestored());
        // Longer than the 3 seconds a restored bar stays up, so a hide timer left running from the
        // earlier reconnection would have fired by now and taken the red bar away.
        QTest::qWait(3500);
        QVERIFY(page->barShown());

        service.isOffline.set(false);
        // Allows for the 3 seconds the restored bar is shown, with time to spare for it to leave.
        QVERIFY(halvio::test::waitFor([&] { return !page->barShown(); }, 5000));

        // A banner made while online shows nothing.
        ConnectivityBanner fresh(new QLabel(u"x"_s));
        QVERIFY(!fresh.barShown());
    }

    // The hidden bar is not laid out while the page is resized: when the connection drops it
    // still slides in across the page's width as it is then, from above to the top edge.
    void bannerBarSlidesInAcrossTheResizedPage() {
        OfflineService& service = OfflineService::instance();
        service.setRecheckIntervalForTesting(std::chrono::hours(1));
        run(service.initialize());
        service.isOffline.set(false);
        ConnectivityBanner page(new QLabel(u"الصفحة"_s));
        page.resize(400, 300);
        page.show();
        // Resized while the bar is hidden, so a width remembered from the first layout would be
        // 400 rather than the 520 expected below.
        page.resize(520, 300);
        QVERIFY(!page.barShown());
        service.isOffline.set(true);
        QVERIFY(page.barShown());
        auto* bar = page.findChild<QWidget*>(u"connectivityBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->width(), 520);
        // Checked before the event loop runs again, so the slide has not advanced and the bar is
        // still above the page's edge.
        QVERIFY(bar->y() < 0);
        QVERIFY(halvio::test::waitFor([&] { return bar->y() == 0; }, 2000));
        QCOMPARE(bar->geometry(), QRect(0, 0, 520, bar->height()));
        service.isOffline.set(false);
    }

    void bannerFollowsAProbeServerStoppedAndStarted() {
        // A probe server of its own, stopped and started on the same port.
        StatusServer server;
        // Remembered now because a closed server no longer reports its port, and the probe URL set
        // below must still fit when it listens again.
        const quint16 port = server.serverPort();
        OfflineSettings::current().probeUrl = server.url();
        OfflineService& service = OfflineService::instance();
        // The connectivity override does not change in this test, so the periodic re-check is what
        // notices the server going and returning; 200 ms keeps that well within the waits below.
        service.setRecheckIntervalForTesting(std::chrono::milliseconds(200));
        run(service.initialize());
        QVERIFY(!service.isOffline.value());

        ConnectivityBanner page(new QLabel(u"الصفحة"_s));
        page.resize(400, 300);
        page.show();
        QVERIFY(!page.barShown());

        server.close();
        QVERIFY(
            halvio::test::waitFor([&] { return page.barShown() && !page.barRestored(); }, 5000));
        QVERIFY(service.isOffline.value());

        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QVERIFY(halvio::test::waitFor([&] { return page.barRestored(); }, 5000));
        QCOMPARE(service.reconnectCount.value(), 1);
        QVERIFY(halvio::test::waitFor([&] { return !page.barShown(); }, 6000));

        // The settings and the service outlive this test while its server does not, so later
        // probes have to go back to the shared server.
        service.setRecheckIntervalForTesting(std::chrono::seconds(30));
        OfflineSettings::current().probeUrl = m_probe.url();
    }

    // A banner destroyed while its "restored" bar waits to hide takes its listener and timer
    // with it; a banner still there hides its bar as usual and alone gets later changes.
    void bannerGoneDuringTheWait() {
        OfflineService& service = OfflineService::instance();
        service.isOffline.set(true);
        const int before = service.isOffline.listenerCount();
        auto gone = std::make_unique<ConnectivityBanner>(new QLabel(u"x"_s));
        ConnectivityBanner kept(new QLabel(u"y"_s));
        // Each banner registers one listener, so two banners add two; destroying one must bring
        // the count back to one above the start.
        QCOMPARE(service.isOffline.listenerCount(), before + 2);
        service.isOffline.set(false);
        QVERIFY(gone->barRestored() && kept.barRestored());
        gone.reset();
        QCOMPARE(service.isOffline.listenerCount(), before + 1);
        // Running the loop past the hide delay would also expose a timer of the destroyed banner
        // that was still pending.
        QVERIFY(halvio::test::waitFor([&] { return !kept.barShown(); }, 6000));
        service.isOffline.set(true);
        QVERIFY(kept.barShown() && !kept.barRestored());
        service.isOffline.set(false);
    }

    // Held for the start-up's first paint, a banner's watch starts only once released.
    void bannerWatchHeldUntilReleased() {
        // The server is shared by all tests, so hits are compared with a starting figure and not
        // with zero.
        const int before = m_probe.hits;
        ConnectivityBanner::holdWatch();
        ConnectivityBanner page(new QLabel(u"الصفحة"_s));
        // Lets the event loop run, so a watch that had wrongly started would have time to reach
        // the probe.
        QTest::qWait(300);
        QCOMPARE(m_probe.hits, before);
        ConnectivityBanner::releaseWatch();
        QVERIFY(halvio::test::waitFor([&] { return m_probe.hits > before; }, 5000));
    }

    // The lighter service's probe: names in turn, true at the first that gives an address.
    // Only names this machine answers itself (no lookup leaves it).
    void nameLookupProbe_data() {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("loopback address") << QStringList{u"127.0.0.1"_s} << true;
        QTest::newRow("local name") << QStringList{u"localhost"_s} << true;
        QTest::newRow("no names") << QStringList{} << false;
        QTest::newRow("empty name") << QStringList{QString()} << false;
        // An empty name gives no address, but the search goes on to the next one instead of ending
        // there.
        QTest::newRow("later name answers") << QStringList{QString(), u"localhost"_s} << true;
    }

    void nameLookupProbe() {
        QFETCH(QStringList, hosts);
        QFETCH(bool, reachable);
        // The host list is a process-wide setting, so it is put back after each row.
        const QStringList saved = OfflineSettings::current().probeHosts;
        OfflineSettings::current().probeHosts = hosts;
        QCOMPARE(run(hasInternetAccess()), reachable);
        OfflineSettings::current().probeHosts = saved;
    }

    // The content comes from a function, run once at construction and again on each return online,
    // while the offline widget is made once and handed over. Hence one build at first and two
    // after a drop and recovery.
    void networkAwareSwitches() {
        OfflineService& service = OfflineService::instance();
        service.isOffline.set(false);
        int builds = 0;
        NetworkAware aware(
            [&builds] {
                ++builds;
                return new QLabel(u"المحتوى"_s);
            },
            new QLabel(u"offline"_s));
        QVERIFY(!aware.showingOffline());
        QCOMPARE(builds, 1);
        service.isOffline.set(true);
        QVERIFY(aware.showingOffline());
        service.isOffline.set(false);
        QVERIFY(!aware.showingOffline());
        QCOMPARE(builds, 2);
    }

    // Nobody signed in: a flush neither writes nor drops anything, even entries it would drop
    // at once for a user (no action map, a like without its post).
    void queueUntouchedWithoutUser() {
        OfflineQueueService& queue = OfflineQueueService::instance();
        const QList<QJsonObject> stored{
            QJsonObject{{u"action"_s, QJsonObject{{u"type"_s, u"like"_s}, {u"postId"_s, u"p"_s}}}},
            QJsonObject{{u"action"_s, QJsonObject{{u"type"_s, u"like"_s}}}},
            QJsonObject{{u"action"_s, u"not a map"_s}}};
        queue._setAll(stored);
        // Refused without a user, and the comparison with the stored list below shows that the
        // refused like was not added either.
        QVERIFY(!queue.enqueue(QJsonObject{{u"type"_s, u"like"_s}, {u"postId"_s, u"q"_s}}));
        QSignalSpy skipped(&queue, &OfflineQueueService::entrySkipped);
        QSignalSpy replayed(&queue, &OfflineQueueService::entryReplayed);
        QSignalSpy dropped(&queue, &OfflineQueueService::entryDropped);
        run(queue.flushPending());
        // Compares the whole list, so a reordered or rewritten entry would fail as well as a
        // missing one.
        QCOMPARE(queue.getAll(), stored);
        QCOMPARE(skipped.size(), 0);
        QCOMPARE(replayed.size(), 0);
        QCOMPARE(dropped.size(), 0);
        // The queue is shared by the whole process, so these entries must not be left for other
        // tests.
        queue._setAll({});
    }
};

// Returns Qt Test's failure count, which main adds to the other suite's to decide the exit code.
int runOfflineTests(int argc, char** argv) {
    TestOffline test;
    return QTest::qExec(&test, argc, argv);
}
#include "offline_test.moc"
