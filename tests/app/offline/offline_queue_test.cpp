#include "app/offline/connectivity_banner.h"
#include "app/offline/offline_queue_service.h"
#include "app/offline/offline_service.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_backend.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QWidget>
#include <QtTest>
#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// Calls with the service key and users of the test's own, from the shared harness.
const test::BackendHarness& harness() {
    static const test::BackendHarness instance;
    return instance;
}

// A confirmed user of its own.
test::BackendHarness::User newUser() {
    return harness().createUser(u"queue"_s);
}

// The signed-in user's own rows only: other tests write to the same tables meanwhile.
int countRows(supabase::SupabaseClient& client, const QString& table) {
    const auto session = client.auth().currentSession();
    if (!session)
        return -1;
    auto query = client.from(table).select(u"*"_s).eq(u"user_id"_s, session->user.id);
    const auto response = test::await(query.execute());
    return response.ok() ? int(response.value->data.toArray().size()) : -1;
}

// A post of the signed-in user's own: a comment names a real post it may be written on.
QString ownPost(supabase::SupabaseClient& client) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject row{{u"id"_s, id},
                          {u"user_id"_s, client.auth().currentSession()->user.id},
                          {u"content"_s, u"منشور"_s}};
    harness().adminRest("POST", u"/rest/v1/posts"_s, row);
    return id;
}

// Sends requests to a port where nothing answers while `unreachable` is set.
class UnreachableManager : public QNetworkAccessManager {
public:
    bool unreachable = false;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override {
        if (!unreachable)
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        QNetworkRequest moved(request);
        QUrl url = request.url();
        url.setPort(9);
        moved.setUrl(url);
        return QNetworkAccessManager::createRequest(op, moved, outgoingData);
    }
};

std::unique_ptr<supabase::SupabaseClient> makeClient(QNetworkAccessManager* manager = nullptr) {
    const auto backend = test::testBackend();
    supabase::SupabaseClientOptions options;
    options.networkAccessManager = manager;
    auto client = std::make_unique<supabase::SupabaseClient>(backend.url, backend.anonKey, options);
    supabase::SupabaseClient::setInstance(client.get());
    return client;
}

// Child: queue actions while "offline", report, then wait to be killed.
int childMain(const QString& email, const QString& postId) {
    SecureStore::useInMemoryBackend();
    auto client = makeClient();
    // The parent made the user with the harness's password.
    const test::BackendHarness::User user{{}, email, test::BackendHarness::defaultPassword()};
    const QString failure = test::signInClient(*client, user);
    if (!failure.isEmpty()) {
        qWarning() << failure;
        return 3;
    }
    OfflineQueueService& queue = OfflineQueueService::instance();
    queue.enqueue(QJsonObject{{u"type"_s, u"like"_s}, {u"postId"_s, postId}});
    // A corrupted entry between the good ones.
    QJsonArray stored = Box::open(u"cache"_s).get(u"pending_actions"_s).toArray();
    stored.append(QJsonObject{{u"userId"_s, client->auth().currentSession()->user.id},
                              {u"action"_s, u"garbage"_s}});
    Box::open(u"cache"_s).put(u"pending_actions"_s, stored);
    queue.enqueue(
        QJsonObject{{u"type"_s, u"comment"_s}, {u"postId"_s, postId}, {u"text"_s, u"تعليق"_s}});
    queue.enqueue(QJsonObject{{u"type"_s, u"share"_s}, {u"postId"_s, 7}});
    std::puts("queued");
    std::fflush(stdout);
    QTest::qWait(60000);
    return 0;
}

} // namespace

class TestOfflineQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(test::testBackend().valid(), "the backend fixture is not running");
        SecureStore::useInMemoryBackend();
    }

    void replayedOnceAfterAKill() {
        const auto made = harness().createUser(u"queue-kill"_s);
        QVERIFY(made.valid());
        const QString email = made.email;
        // Reactions point at real posts: the like goes to a post of the user's own.
        const QString postId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(harness()
                    .adminRest("POST", u"/rest/v1/posts"_s,
                               QJsonObject{{u"id"_s, postId},
                                           {u"user_id"_s, made.id},
                                           {u"content"_s, u"منشور"_s}})
                    .isArray());
        Box::open(u"cache"_s).put(u"pending_actions"_s, QJsonArray{});

        // Another user's entry must stay untouched.
        const QJsonObject foreign{
            {u"id"_s, u"f"_s},
            {u"userId"_s, u"00000000-0000-0000-0000-000000000001"_s},
            {u"action"_s, QJsonObject{{u"type"_s, u"like"_s}, {u"postId"_s, u"x"_s}}}};
        Box::open(u"cache"_s).put(u"pending_actions"_s, QJsonArray{foreign});
        Box::closeAll();

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--queue-child"_s, email, postId});
        QVERIFY(child.waitForStarted(5000));
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("queued"));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));

        auto client = makeClient();
        HALVIO_SIGN_IN(*client, made);
        OfflineQueueService& queue = OfflineQueueService::instance();
        QCOMPARE(queue.getAll().size(), 5);

        QSignalSpy skipped(&queue, &OfflineQueueService::entrySkipped);
        // Two flushes started together: the second waits for the first.
        const auto first = test::start(queue.flushPending());
        const auto second = test::start(queue.flushPending());
        QVERIFY(first->wait() && second->wait());
        QVERIFY(first->ok() && second->ok());
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(queue.getAll().size(), 1); // only the other user's entry is left
        QCOMPARE(queue.getAll().first().value(u"id"_s).toString(), u"f"_s);

        QCOMPARE(countRows(*client, u"reactions"_s), 1);
        QCOMPARE(countRows(*client, u"comments"_s), 1);
        QCOMPARE(countRows(*client, u"shares"_s), 1);

        // A later flush replays nothing again.
        QVERIFY(test::await(queue.flushPending()).ok());
        QCOMPARE(countRows(*client, u"comments"_s), 1);
        QCOMPARE(countRows(*client, u"shares"_s), 1);
        QVERIFY(test::await(client->auth().signOut()).ok());
    }

    // A write the backend refuses for good leaves the queue with a signal; the rest replay.
    void refusedEntryIsDropped_data() {
        QTest::addColumn<QString>("postId");
        QTest::newRow("post that does not exist (409)")
            << QUuid::createUuid().toString(QUuid::WithoutBraces);
        QTest::newRow("post id that is no id (400)") << u"not-an-id"_s;
    }

    void refusedEntryIsDropped() {
        QFETCH(QString, postId);
        auto client = makeClient();
        HALVIO_SIGN_IN(*client, newUser());
        OfflineQueueService& queue = OfflineQueueService::instance();
        queue._setAll({});
        queue.enqueue(QJsonObject{{u"type"_s, u"like"_s}, {u"postId"_s, postId}});
        queue.enqueue(QJsonObject{{u"type"_s, u"share"_s}, {u"postId"_s, u"a"_s}});
        QSignalSpy dropped(&queue, &OfflineQueueService::entryDropped);
        // Where the app shows its offline state, the user is told the like will never land.
        QWidget window;
        auto* banner = new ConnectivityBanner(new QWidget, &window);
        window.resize(600, 400);
        window.show();
        QVERIFY(test::await(queue.flushPending()).ok());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(dropped.size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return currentSnackBar(banner) != nullptr; }, 5000));
        QCOMPARE(currentSnackBar(banner)->text(),
                 u"تعذر حفظ إعجاب سجلته أثناء انقطاع الاتصال، فقد رفضه الخادم"_s);
        QCOMPARE(dropped.first().first().toJsonObject().value(u"type"_s).toString(), u"like"_s);
        QVERIFY2(!dropped.first().at(1).toString().isEmpty(), "no reason to show");
        QCOMPARE(countRows(*client, u"shares"_s), 1);
        QVERIFY(test::await(client->auth().signOut()).ok());
    }

    // No answer at all: the entry and everything after it wait for the next flush.
    void unansweredWriteKeepsTheRest() {
        UnreachableManager manager;
        auto client = makeClient(&manager);
        HALVIO_SIGN_IN(*client, newUser());
        OfflineQueueService& queue = OfflineQueueService::instance();
        queue._setAll({});
        queue.enqueue(QJsonObject{{u"type"_s, u"share"_s}, {u"postId"_s, u"a"_s}});
        queue.enqueue(QJsonObject{
            {u"type"_s, u"comment"_s}, {u"postId"_s, ownPost(*client)}, {u"text"_s, u"نص"_s}});
        QSignalSpy dropped(&queue, &OfflineQueueService::entryDropped);
        manager.unreachable = true;
        QVERIFY(test::await(queue.flushPending()).ok());
        QCOMPARE(queue.getAll().size(), 2);
        QCOMPARE(dropped.size(), 0);
        manager.unreachable = false;
        QVERIFY(test::await(queue.flushPending()).ok());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(countRows(*client, u"shares"_s), 1);
        QCOMPARE(countRows(*client, u"comments"_s), 1);
        QVERIFY(test::await(client->auth().signOut()).ok());
    }

    // An insert that went in but whose entry stayed queued (its answer was lost, or the
    // process died before the entry left the queue) is not inserted again.
    void replayedInsertIsNotRepeated_data() {
        QTest::addColumn<QJsonObject>("action");
        QTest::addColumn<QString>("table");
        QTest::newRow("comment") << QJsonObject{{u"type"_s, u"comment"_s},
                                                {u"postId"_s, u"p"_s},
                                                {u"text"_s, u"مرة"_s}}
                                 << u"comments"_s;
        QTest::newRow("share") << QJsonObject{{u"type"_s, u"share"_s}, {u"postId"_s, u"p"_s}}
                               << u"shares"_s;
    }

    void replayedInsertIsNotRepeated() {
        QFETCH(QJsonObject, action);
        QFETCH(QString, table);
        auto client = makeClient();
        HALVIO_SIGN_IN(*client, newUser());
        if (table == u"comments"_s)
            action.insert(u"postId"_s, ownPost(*client));
        OfflineQueueService& queue = OfflineQueueService::instance();
        queue._setAll({});
        QVERIFY(queue.enqueue(action));
        const QList<QJsonObject> queued = queue.getAll();
        QVERIFY(test::await(queue.flushPending()).ok());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(countRows(*client, table), 1);
        queue._setAll(queued);
        QVERIFY(test::await(queue.flushPending()).ok());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(countRows(*client, table), 1);
        QVERIFY(test::await(client->auth().signOut()).ok());
    }

    // A flush asked for while one runs is not lost: the entry queued meanwhile goes out before
    // the second call returns.
    void secondFlushWaitsAndSendsWhatCameMeanwhile() {
        auto client = makeClient();
        HALVIO_SIGN_IN(*client, newUser());
        const QString postId = ownPost(*client);
        OfflineQueueService& queue = OfflineQueueService::instance();
        queue._setAll({});
        queue.enqueue(
            QJsonObject{{u"type"_s, u"comment"_s}, {u"postId"_s, postId}, {u"text"_s, u"أول"_s}});
        const auto first = test::start(queue.flushPending());
        QVERIFY(queue.flushing());
        queue.enqueue(
            QJsonObject{{u"type"_s, u"comment"_s}, {u"postId"_s, postId}, {u"text"_s, u"ثان"_s}});
        const auto second = test::start(queue.flushPending());
        QVERIFY(second->wait());
        QVERIFY(second->ok());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(countRows(*client, u"comments"_s), 2);
        QVERIFY(first->wait());
        QVERIFY(test::await(client->auth().signOut()).ok());
    }

    // A queued comment goes out once a user is signed in and online, with no screen asking:
    // at the start of a signed-in session, at a sign-in, and when the connection comes back.
    void watchedQueueFlushesWhenSignedInAndOnline_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("start-up with a session") << u"start-up"_s;
        QTest::newRow("sign-in") << u"sign-in"_s;
        QTest::newRow("connection back") << u"connection back"_s;
    }

    void watchedQueueFlushesWhenSignedInAndOnline() {
        QFETCH(QString, when);
        UnreachableManager manager;
        auto client = makeClient(&manager);
        const auto user = newUser();
        HALVIO_SIGN_IN(*client, user);
        const QString postId = ownPost(*client);
        OfflineQueueService& queue = OfflineQueueService::instance();
        queue._setAll({});
        queue.enqueue(QJsonObject{
            {u"type"_s, u"comment"_s}, {u"postId"_s, postId}, {u"text"_s, u"من الطابور"_s}});
        OfflineService& offline = OfflineService::instance();
        offline.isOffline.set(false);
        if (when == u"sign-in"_s)
            QVERIFY(test::await(client->auth().signOut()).ok());
        if (when == u"connection back"_s) {
            // The first try, at once, finds no backend and keeps the entry.
            manager.unreachable = true;
            queue.watch(*client);
            QVERIFY(QTest::qWaitFor([&] { return !queue.flushing(); }, 20000));
            QCOMPARE(queue.getAll().size(), 1);
            manager.unreachable = false;
            offline.isOffline.set(true);
            offline.isOffline.set(false);
        } else {
            queue.watch(*client);
        }
        if (when == u"sign-in"_s) {
            QVERIFY(QTest::qWaitFor([&] { return !queue.flushing(); }, 20000));
            QCOMPARE(queue.getAll().size(), 1); // nobody signed in: kept
            HALVIO_SIGN_IN(*client, user);
        }
        QVERIFY(QTest::qWaitFor([&] { return queue.getAll().isEmpty(); }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return !queue.flushing(); }, 20000));
        QCOMPARE(countRows(*client, u"comments"_s), 1);
        QVERIFY(test::await(client->auth().signOut()).ok());
    }
};

int offlineQueueChild(const QString& email, const QString& postId) {
    return childMain(email, postId);
}

int runOfflineQueueTests(int argc, char** argv) {
    TestOfflineQueue test;
    return QTest::qExec(&test, argc, argv);
}

#include "offline_queue_test.moc"
