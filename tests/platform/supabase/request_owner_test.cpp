// Requests and realtime listeners end with the object they belong to, against the fixture's
// halvio-backend.

#include "platform/async/cancelled_error.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/request_owner.h"
#include "platform/supabase/request_scope.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace halvio::supabase;
using namespace std::chrono_literals;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Counts the replies the client asked for and how each one ended: the client side of the
// request log.
class CountingNetworkManager : public QNetworkAccessManager {
public:
    // Counts from the construction of the manager, sign-in requests included, so the tests compare
    // it with a value noted before their own calls.
    int created = 0;
    int sent = 0;     // written to the server
    int answered = 0; // finished with an answer
    int aborted = 0;  // finished as cancelled, before or during the answer

protected:
    // Requests of a client that was given this manager pass through here, which lets the counts
    // cover them without touching the client.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
        ++created;
        connect(reply, &QNetworkReply::requestSent, this, [this] { ++sent; });
        // A reply lands in one of the two counts when it finishes. An HTTP error or a failed
        // connection counts as answered, because nothing but OperationCanceledError means the
        // client gave up.
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            if (reply->error() == QNetworkReply::OperationCanceledError)
                ++aborted;
            else
                ++answered;
        });
        return reply;
    }
};

// How a batch of calls ended. A call adds one to a single field as it ends, so settled() equal to
// the number started means that none is still pending. It is held by shared_ptr because the
// coroutines write to it after the page or test object that started them may be gone.
struct ReadTally {
    int cancelled = 0;
    int otherErrors = 0;
    int loaded = 0;
    // The await returned normally although the page no longer existed. The page test requires 0
    // here.
    int resumedIntoDeadPage = 0;
    int settled() const { return cancelled + otherErrors + loaded + resumedIntoDeadPage; }
};

// The slow read the page makes: long enough on the server that the page goes before the answer.
const QString kSlowRead = QStringLiteral("rt_slow_read");
const QString kSlowReadPath = QStringLiteral("/rest/v1/rpc/rt_slow_read");

// A screen that reads with itself as the owner of each request.
class ReadingPage : public QObject {
public:
    ReadingPage(SupabaseClient& client, std::shared_ptr<ReadTally> tally)
        : m_client(client)
        , m_tally(std::move(tally)) {}

    // Sends the read as soon as it is called, since a QCoro task starts eagerly, and runs on after
    // the caller drops the returned task. After the co_await the page may be gone, so from there
    // on the code uses locals of the coroutine instead of members.
    QCoro::Task<> read() {
        // Turns null when the page is destroyed, whereas a plain this would go on looking valid.
        QPointer self{this};
        const auto tally = m_tally; // outlives the page
        const RpcArguments args{{QStringLiteral("ms"), 1000}};
        PostgrestFilterBuilder query = m_client.rpc(kSlowRead, args);
        // Ties the request to the page: destroying the page makes the co_await below throw
        // CancelledError.
        query.owner(this);
        try {
            co_await query;
        } catch (const halvio::CancelledError&) {
            // Goes through the local tally, because m_tally went with the page.
            ++tally->cancelled;
            co_return;
        } catch (const BackendError&) {
            ++tally->otherErrors;
            co_return;
        }
        if (!self) {
            ++tally->resumedIntoDeadPage;
            co_return;
        }
        ++tally->loaded;
    }

private:
    SupabaseClient& m_client;
    std::shared_ptr<ReadTally> m_tally;
};

// Takes no owner, so the page tests' way of cancelling does not apply: what ends it early is the
// client going. The client pointer is read before the coroutine suspends and not afterwards, so
// the client may be deleted during the await.
QCoro::Task<> readWithoutOwner(SupabaseClient* client, std::shared_ptr<ReadTally> tally) {
    try {
        co_await client->from(QStringLiteral("rt_posts")).select(QStringLiteral("id")).limit(1);
        ++tally->loaded;
    } catch (const halvio::CancelledError&) {
        ++tally->cancelled;
    } catch (const BackendError&) {
        ++tally->otherErrors;
    }
}

// One call of `kind` started through `scope`, tallied by how it ended.
QCoro::Task<> callThrough(RequestScope scope, QString kind, std::shared_ptr<ReadTally> tally) {
    // The scope, kind and tally are taken by value: the coroutine keeps its own copies and does
    // not depend on the caller's variables while it is suspended.
    try {
        if (kind == QLatin1String("query")) {
            // The builder is a named local so that it lives in the coroutine frame for the whole
            // await.
            const PostgrestFilterBuilder query =
                scope.from(QStringLiteral("rt_slow_rows")).select(QStringLiteral("n"));
            co_await query;
        } else if (kind == QLatin1String("rpc")) {
            const RpcArguments args{{QStringLiteral("ms"), 1500}};
            const PostgrestFilterBuilder query = scope.rpc(kSlowRead, args);
            co_await query;
        } else if (kind == QLatin1String("storage")) {
            const StorageFileApi bucket = scope.bucket(QStringLiteral("avatars"));
            auto download = bucket.download(QStringLiteral("nobody/none.png"));
            co_await std::move(download);
        } else {
            // Whatever is not query, rpc or storage ends up here, so a new kind in the data table
            // needs a branch of its own above.
            const QJsonObject body{{QStringLiteral("type"), QStringLiteral("ping")}};
            auto call = scope.invoke(QStringLiteral("send-push"), FunctionBody(body));
            co_await std::move(call);
        }
        ++tally->loaded;
    } catch (const halvio::CancelledError&) {
        ++tally->cancelled;
    } catch (const BackendError&) {
        ++tally->otherErrors;
    }
}

// The server's cancelled requests to `path` after its `since`-th cancellation.
int serverCancelledSince(const QJsonObject& counts, qint64 since, const QString& path) {
    // Filters by sequence number and path. With since at 40 and entries 39, 41 and 42, of which 41
    // is for another path, the result is 1. An object without the list gives an empty array and so
    // 0, which lets a poll simply try again.
    int n = 0;
    for (const QJsonValue& v : counts.value(QLatin1String("recent_cancelled")).toArray())
        if (v[QLatin1String("seq")].toInteger() > since &&
            v[QLatin1String("path")].toString() == path)
            ++n;
    return n;
}

} // namespace

// Checks cancellation from three sides: how the awaiting coroutines ended, what the network
// manager did with its replies, and what the server recorded. The harness is shared by all the
// tests, so server counts are compared with a baseline taken in the same test.
class RequestOwnerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // When this fails, Qt Test skips the test functions, so they may assume a running backend.
    void initTestCase() {
        QVERIFY2(m_harness.valid(), "the backend fixture did not start (no backend.json)");
    }

    // Qt Test calls this before each test function and data row, so the in-memory store is chosen
    // before any client is made.
    void init() { halvio::SecureStore::useInMemoryBackend(); }

    void pageDestroyedDuringItsReadsAbortsThem() {
        constexpr int kReads = 100;
        // Declared before the client, and therefore destroyed after it: the client holds a plain
        // pointer to this manager.
        CountingNetworkManager manager;
        auto options = m_harness.clientOptions();
        options.networkAccessManager = &manager;
        auto client = m_harness.makeClient(options);
        const auto user = m_harness.createUser(QStringLiteral("owner"));
        HALVIO_AWAIT_OK(signedIn, client->auth().signInWithPassword(user.email, user.password));

        // The server's total so far serves as the sequence number after which cancellations belong
        // to this test.
        const qint64 serverBefore = serverCounts().value(QLatin1String("cancelled")).toInteger();

        auto tally = std::make_shared<ReadTally>();
        auto page = std::make_unique<ReadingPage>(*client, tally);
        const int createdBefore = manager.created;
        const int sentBefore = manager.sent;
        // The returned tasks are dropped on purpose; the coroutines carry on by themselves and
        // report through the tally.
        for (int i = 0; i < kReads; ++i)
            page->read();
        // No event loop has run since the loop began, so this also requires read() to create its
        // request before it first suspends.
        QCOMPARE(manager.created - createdBefore, kReads);
        // The page goes while the network runs as many of its reads at once as it does for one
        // server (six connections), the rest queued behind them.
        QVERIFY2(QTest::qWaitFor([&] { return manager.sent - sentBefore >= kOnWire; }, 20000),
                 qPrintable(
                     QStringLiteral("%1 reads reached the server").arg(manager.sent - sentBefore)));
        // Noted before the page goes, as the least number of cancellations the server has to
        // report later. It may be more than kOnWire, since the wait above stops at that number or
        // beyond.
        const int onWire = manager.sent - sentBefore;
        page.reset();
        // qWaitFor runs the event loop meanwhile, so cancellations that are delivered through it
        // can still arrive.
        QVERIFY2(
            QTest::qWaitFor([&] { return tally->settled() == kReads; }, 15000),
            qPrintable(QStringLiteral("%1 of %2 reads settled").arg(tally->settled()).arg(kReads)));
        // With 100 settled, 100 cancelled leaves no room for any other ending; the two checks
        // below name the endings that would matter most.
        QCOMPARE(tally->cancelled, kReads);
        QCOMPARE(tally->loaded, 0);
        QCOMPARE(tally->resumedIntoDeadPage, 0);
        // On the wire: every reply still open when the page went was aborted.
        QVERIFY(QTest::qWaitFor(
            [&] { return manager.aborted + manager.answered >= manager.created; }, 5000));
        // A total rather than a difference: the sign-in requests must have ended as answered, and
        // the reads still queued must be aborted just like those on the wire.
        QCOMPARE(manager.aborted, kReads);
        QCOMPARE(client->transport().inFlightCount(), 0);
        // Keeps watching for a moment, since a coroutine resumed a second time would push the sum
        // past 100.
        QVERIFY(halvio::test::staysTrue([&] { return tally->settled() == kReads; }, 200ms));
        // The server saw each read that had reached it end with nobody left for its answer.
        int seen = 0;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // Asks the server afresh on each poll, because it notices a closed
                         // connection some time after the client has closed it. The result is kept
                         // in seen for the failure message.
                         seen = serverCancelledSince(serverCounts(), serverBefore, kSlowReadPath);
                         return seen >= onWire;
                     },
                     30000),
                 qPrintable(QStringLiteral("the server counted %1 of the %2 reads it had as "
                                           "cancelled")
                                .arg(seen)
                                .arg(onWire)));
        // Queued reads may or may not have reached the server, so the count is bounded rather than
        // exact: with 6 on the wire, anything from 6 to 100 passes.
        QVERIFY(seen <= kReads);
    }

    void scopeOwnsEveryKindOfCall_data() {
        QTest::addColumn<QString>("kind");
        // Empty: answered too soon for the server to see its client go.
        QTest::addColumn<QString>("slowPath");
        QTest::newRow("query") << QStringLiteral("query")
                               << QStringLiteral("/rest/v1/rt_slow_rows");
        QTest::newRow("rpc") << QStringLiteral("rpc") << kSlowReadPath;
        QTest::newRow("storage") << QStringLiteral("storage") << QString();
        QTest::newRow("function") << QStringLiteral("function") << QString();
    }

    // Whatever a scope starts belongs to its owner: the owner going aborts every call still
    // running, and a scope whose owner went sends nothing more.
    void scopeOwnsEveryKindOfCall() {
        QFETCH(QString, kind);
        QFETCH(QString, slowPath);
        // More than kOnWire, so with six calls on the wire up to four are still queued when the
        // owner goes, and both states are covered.
        constexpr int kCalls = 10;
        CountingNetworkManager manager;
        auto options = m_harness.clientOptions();
        options.networkAccessManager = &manager;
        auto client = m_harness.makeClient(options);
        const auto user = m_harness.createUser(QStringLiteral("scope"));
        HALVIO_AWAIT_OK(signedIn, client->auth().signInWithPassword(user.email, user.password));
        const qint64 serverBefore = serverCounts().value(QLatin1String("cancelled")).toInteger();

        // A bare QObject is enough, as its destruction is the one thing about it that matters
        // here.
        auto owner = std::make_unique<QObject>();
        const RequestScope scope(*client, owner.get());
        auto tally = std::make_shared<ReadTally>();
        const int sentBefore = manager.sent;
        for (int i = 0; i < kCalls; ++i)
            callThrough(scope, kind, tally);
        // Stays 0 for storage and function. Those rows skip the wait, so the owner goes before the
        // event loop has run again and the calls are cancelled at their earliest stage.
        int onWire = 0;
        if (!slowPath.isEmpty()) {
            QVERIFY2(
                QTest::qWaitFor([&] { return manager.sent - sentBefore >= kOnWire; }, 20000),
                qPrintable(
                    QStringLiteral("%1 calls reached the server").arg(manager.sent - sentBefore)));
            onWire = manager.sent - sentBefore;
        }
        QVERIFY(!scope.ended());
        owner.reset();
        // Must hold straight after the reset, without a turn of the event loop.
        QVERIFY(scope.ended());
        QVERIFY2(
            QTest::qWaitFor([&] { return tally->settled() == kCalls; }, 15000),
            qPrintable(QStringLiteral("%1 of %2 calls settled").arg(tally->settled()).arg(kCalls)));
        // A storage or function call whose answer came first would be tallied as loaded or
        // otherErrors and fail this check.
        QCOMPARE(tally->cancelled, kCalls);
        QCOMPARE(client->transport().inFlightCount(), 0);
        if (!slowPath.isEmpty()) {
            int seen = 0;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             seen = serverCancelledSince(serverCounts(), serverBefore, slowPath);
                             return seen >= onWire;
                         },
                         30000),
                     qPrintable(QStringLiteral("the server counted %1 of the %2 calls it had "
                                               "as cancelled")
                                    .arg(seen)
                                    .arg(onWire)));
        }

        // Started after the owner went: refused before anything is sent.
        const int createdBefore = manager.created;
        // A separate tally, so the late call cannot be confused with the ten that have already
        // settled.
        auto late = std::make_shared<ReadTally>();
        callThrough(scope, kind, late);
        QVERIFY(QTest::qWaitFor([&] { return late->settled() == 1; }, 5000));
        QCOMPARE(late->cancelled, 1);
        // The cancellation must come before the network manager is asked for a reply, not from
        // aborting one.
        QCOMPARE(manager.created, createdBefore);
    }

    // The query builder hands its owner to every request it makes, and an API's own owner goes
    // with the API: its copies own requests of their own, a borrowed owner stays the lender's.
    void ownersReachEveryRequest() {
        // Nothing is awaited in this test: it inspects built requests and the lifetime of their
        // owners.
        auto client = m_harness.makeClient();
        auto page = std::make_unique<QObject>();
        const RequestScope scope(*client, page.get());
        const PostgrestQueryBuilder table = scope.from(QStringLiteral("rt_posts"));
        const QJsonObject row{{QStringLiteral("title"), QStringLiteral("x")}};
        for (const HttpRequest& request :
             {table.select().buildRequest(), table.insert(row).buildRequest(),
              table.upsert(row).buildRequest(), table.update(row).buildRequest(),
              table.remove().buildRequest(), scope.rpc(kSlowRead).buildRequest()}) {
            // hasOwner is checked apart from the pointer, because a null pointer alone would not
            // tell an owner that has gone from one that was not given.
            QVERIFY(request.hasOwner);
            QCOMPARE(request.owner.data(), page.get());
        }
        QVERIFY(!client->from(QStringLiteral("rt_posts")).select().buildRequest().hasOwner);

        auto own = std::make_unique<RequestOwner>(*client);
        // Copying an owner that has its own object gives the copy a new object, so destroying the
        // first leaves requests made through the copy running.
        const RequestOwner copy(*own);
        QVERIFY(copy.object() && copy.object() != own->object());
        const RequestOwner borrowed(*client, page.get());
        // Copying a borrowed owner keeps pointing at the lender's object instead.
        QCOMPARE(RequestOwner(borrowed).object(), page.get());
        // Both scopes are taken before the reset, to show that a scope outlives its owner and
        // reports that it ended.
        const RequestScope ownScope = own->scope();
        const RequestScope borrowedScope = borrowed.scope();
        own.reset();
        QVERIFY(ownScope.ended());
        QVERIFY(!copy.scope().ended());
        QVERIFY(!borrowedScope.ended());
        // The borrowed RequestOwner itself is still alive here; its scope ends because the
        // lender's object is gone.
        page.reset();
        QVERIFY(borrowedScope.ended());
        // Built after its owner went: the request is refused as cancelled when sent.
        const HttpRequest orphan =
            ownScope.from(QStringLiteral("rt_posts")).select().buildRequest();
        QVERIFY(orphan.ownerGone());
    }

    void clientDestroyedWithRequestsInFlight_data() {
        QTest::addColumn<bool>("ownManager");
        QTest::newRow("the client's own network manager") << true;
        QTest::newRow("a manager given by the caller") << false;
    }

    void clientDestroyedWithRequestsInFlight() {
        QFETCH(bool, ownManager);
        constexpr int kReads = 20;
        // Exists in both rows but is handed to the client in one of them. It is declared first so
        // that it outlives the client.
        CountingNetworkManager manager;
        auto options = m_harness.clientOptions();
        if (!ownManager)
            options.networkAccessManager = &manager;
        auto client = m_harness.makeClient(options);
        auto tally = std::make_shared<ReadTally>();
        for (int i = 0; i < kReads; ++i)
            readWithoutOwner(client.get(), tally);
        // Waits until the 20 reads are all accounted for, for example 17 in flight and 3 settled.
        // Without this the client could go before some reads had reached its transport.
        QVERIFY(QTest::qWaitFor(
            [&] { return client->transport().inFlightCount() + tally->settled() == kReads; },
            5000));
        client.reset();
        QVERIFY2(QTest::qWaitFor([&] { return tally->settled() == kReads; }, 5000),
                 "a request of the destroyed client never ended");
        // Guards against an empty pass: if the answers had all come first, the test would have
        // shown nothing about destruction. Some reads may still have loaded in time.
        QVERIFY2(tally->cancelled > 0, "every read had ended before the client went");
        QCOMPARE(tally->otherErrors, 0);
    }

    void listenersEndWithTheirContext() {
        // The sender and the listener are separate clients, so a broadcast travels through the
        // server instead of staying within one client.
        SignedInClient sender(m_harness, m_harness.createUser(QStringLiteral("rt-send")));
        QVERIFY2(sender.ok(), qPrintable(sender.error()));
        auto listener = m_harness.makeClient();
        // A random name, ten hex digits after the prefix, keeps broadcasts of other runs out of
        // this room.
        const QString room =
            QStringLiteral("owned:") + QUuid::createUuid().toString(QUuid::Id128).left(10);

        int kept = 0;
        int dropped = 0;
        QObject keeper;
        auto screen = std::make_unique<QObject>();
        bool subscribed = false;
        // Both handlers listen for the same event on the same channel and differ in their context
        // object alone, so a difference in their counts comes from that object's lifetime.
        listener->channel(room)
            ->onBroadcast(&keeper, QStringLiteral("ping"), [&](const QJsonObject&) { ++kept; })
            .onBroadcast(screen.get(), QStringLiteral("ping"),
                         [&](const QJsonObject&) { ++dropped; })
            .subscribe([&](RealtimeSubscribeStatus s, const QString&) {
                // Latched: once subscribed has been seen, a later status does not clear it.
                subscribed = subscribed || s == RealtimeSubscribeStatus::Subscribed;
            });
        RealtimeChannel* out = sender->channel(room);
        bool senderSubscribed = false;
        out->subscribe([&](RealtimeSubscribeStatus s, const QString&) {
            senderSubscribed = senderSubscribed || s == RealtimeSubscribeStatus::Subscribed;
        });
        // Both sides must have joined first, since a broadcast is not kept for those who join
        // later.
        QVERIFY(QTest::qWaitFor([&] { return subscribed && senderSubscribed; }, 10000));

        HALVIO_AWAIT_OK(first, out->sendBroadcast(QStringLiteral("ping"), QJsonObject{}));
        // Shows that the screen's handler works while the screen lives; otherwise its silence
        // below would prove nothing.
        QVERIFY(QTest::qWaitFor([&] { return kept == 1 && dropped == 1; }, 10000));

        screen.reset();
        HALVIO_AWAIT_OK(second, out->sendBroadcast(QStringLiteral("ping"), QJsonObject{}));
        // The keeper's second call proves that the broadcast arrived, so the check below does not
        // pass merely because nothing was delivered.
        QVERIFY(QTest::qWaitFor([&] { return kept == 2; }, 10000));
        QVERIFY(halvio::test::staysTrue([&] { return dropped == 1; }, 300ms));
        // Closes the channels while the counters captured by reference in the handlers still
        // exist.
        listener->removeAllChannels();
        sender->removeAllChannels();
    }

private:
    // A lower bound for the waits, matching the connections Qt opens to one host at a time over
    // HTTP/1.1.
    static constexpr int kOnWire = 6;

    // The server's own count of what became of its requests (service key only).
    QJsonObject serverCounts() const {
        // Goes through the harness and not the client under test, so polling does not change the
        // manager's counts.
        const auto r = m_harness.admin("GET", QStringLiteral("/debug/v1/requests"));
        // A failed call gives an empty object, which a poll reads as no cancellations yet.
        if (!r.ok() || r.value->status != 200)
            return {};
        return QJsonDocument::fromJson(r.value->body).object();
    }

    BackendHarness m_harness;
};

HALVIO_REGISTER_TEST(RequestOwnerTest)

#include "request_owner_test.moc"
