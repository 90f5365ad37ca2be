#include "app/offline/offline_queue_service.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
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
#include <QtTest>
#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

const QString kPassword = u"Queue-pass-2026"_s;

QJsonDocument adminCall(const QByteArray& method, const QString& path, const QJsonObject& body) {
    const auto backend = test::testBackend();
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(backend.url + path));
    request.setRawHeader("apikey", backend.serviceKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + backend.serviceKey.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setTransferTimeout(10000);
    QNetworkReply* reply = nam.sendCustomRequest(request, method, QJsonDocument(body).toJson());
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(15000);
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return doc;
}

// Signs the process client in as `email` (made before by the parent).
bool signIn(supabase::SupabaseClient& client, const QString& email) {
    try {
        const auto response = QCoro::waitFor(client.auth().signInWithPassword(email, kPassword));
        return response.session.has_value();
    } catch (const std::exception& e) {
        qWarning() << "sign-in failed:" << e.what();
        return false;
    }
}

// A confirmed user of its own; returns the address.
QString newUser() {
    const QString email =
        u"queue-%1@example.com"_s.arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    adminCall("POST", u"/auth/v1/admin/users"_s,
              {{u"email"_s, email}, {u"password"_s, kPassword}, {u"email_confirm"_s, true}});
    return email;
}

// The signed-in user's own rows only: other tests write to the same tables meanwhile.
int countRows(supabase::SupabaseClient& client, const QString& table) {
    const auto session = client.auth().currentSession();
    if (!session)
        return -1;
    auto query = client.from(table).select(u"*"_s).eq(u"user_id"_s, session->user.id);
    const auto response = QCoro::waitFor(query.execute());
    return int(response.data.toArray().size());
}

// A post of the signed-in user's own: a comment names a real post it may be written on.
QString ownPost(supabase::SupabaseClient& client) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    adminCall("POST", u"/rest/v1/posts"_s,
              {{u"id"_s, id},
               {u"user_id"_s, client.auth().currentSession()->user.id},
               {u"content"_s, u"منشور"_s}});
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
    if (!signIn(*client, email))
        return 3;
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
        const QString email =
            u"queue-%1@example.com"_s.arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        const QJsonDocument made = adminCall(
            "POST", u"/auth/v1/admin/users"_s,
            {{u"email"_s, email}, {u"password"_s, kPassword}, {u"email_confirm"_s, true}});
        QVERIFY2(!made[u"id"_s].toString().isEmpty(), made.toJson().constData());
        // Reactions point at real posts: the like goes to a post of the user's own.
        const QString postId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        adminCall("POST", u"/rest/v1/posts"_s,
                  {{u"id"_s, postId},
                   {u"user_id"_s, made[u"id"_s].toString()},
                   {u"content"_s, u"منشور"_s}});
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
        QVERIFY(signIn(*client, email));
        OfflineQueueService& queue = OfflineQueueService::instance();
        QCOMPARE(queue.getAll().size(), 5);

        QSignalSpy skipped(&queue, &OfflineQueueService::entrySkipped);
        // Two flushes started together: the second does nothing while the first runs.
        auto first = queue.flushPending();
        auto second = queue.flushPending();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(queue.getAll().size(), 1); // only the other user's entry is left
        QCOMPARE(queue.getAll().first().value(u"id"_s).toString(), u"f"_s);

        QCOMPARE(countRows(*client, u"reactions"_s), 1);
        QCOMPARE(countRows(*client, u"comments"_s), 1);
        QCOMPARE(countRows(*client, u"shares"_s), 1);

        // A later flush replays nothing again.
        QCoro::waitFor(queue.flushPending());
        QCOMPARE(countRows(*client, u"comments"_s), 1);
        QCOMPARE(countRows(*client, u"shares"_s), 1);
        QCoro::waitFor(client->auth().signOut());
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
        QVERIFY(signIn(*client, newUser()));
        OfflineQueueService& queue = OfflineQueueService::instance();
        queue._setAll({});
        queue.enqueue(QJsonObject{{u"type"_s, u"like"_s}, {u"postId"_s, postId}});
        queue.enqueue(QJsonObject{{u"type"_s, u"share"_s}, {u"postId"_s, u"a"_s}});
        QSignalSpy dropped(&queue, &OfflineQueueService::entryDropped);
        QCoro::waitFor(queue.flushPending());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.first().first().toJsonObject().value(u"type"_s).toString(), u"like"_s);
        QVERIFY2(!dropped.first().at(1).toString().isEmpty(), "no reason to show");
        QCOMPARE(countRows(*client, u"shares"_s), 1);
        QCoro::waitFor(client->auth().signOut());
    }

    // No answer at all: the entry and everything after it wait for the next flush.
    void unansweredWriteKeepsTheRest() {
        UnreachableManager manager;
        auto client = makeClient(&manager);
        QVERIFY(signIn(*client, newUser()));
        OfflineQueueService& queue = OfflineQueueService::instance();
        queue._setAll({});
        queue.enqueue(QJsonObject{{u"type"_s, u"share"_s}, {u"postId"_s, u"a"_s}});
        queue.enqueue(QJsonObject{
            {u"type"_s, u"comment"_s}, {u"postId"_s, ownPost(*client)}, {u"text"_s, u"نص"_s}});
        QSignalSpy dropped(&queue, &OfflineQueueService::entryDropped);
        manager.unreachable = true;
        QCoro::waitFor(queue.flushPending());
        QCOMPARE(queue.getAll().size(), 2);
        QCOMPARE(dropped.size(), 0);
        manager.unreachable = false;
        QCoro::waitFor(queue.flushPending());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(countRows(*client, u"shares"_s), 1);
        QCOMPARE(countRows(*client, u"comments"_s), 1);
        QCoro::waitFor(client->auth().signOut());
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
        QVERIFY(signIn(*client, newUser()));
        if (table == u"comments"_s)
            action.insert(u"postId"_s, ownPost(*client));
        OfflineQueueService& queue = OfflineQueueService::instance();
        queue._setAll({});
        QVERIFY(queue.enqueue(action));
        const QList<QJsonObject> queued = queue.getAll();
        QCoro::waitFor(queue.flushPending());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(countRows(*client, table), 1);
        queue._setAll(queued);
        QCoro::waitFor(queue.flushPending());
        QVERIFY(queue.getAll().isEmpty());
        QCOMPARE(countRows(*client, table), 1);
        QCoro::waitFor(client->auth().signOut());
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
