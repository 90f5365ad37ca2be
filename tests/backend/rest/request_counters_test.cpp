// halvio-backend's count of what became of its requests: an answer whose client went away
// first is counted and listed as cancelled, and only the service key may read the counts.

#include "tests/backend/rest/raw_http.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUuid>

using halvio::test::RawHttp;

namespace {

// Both the cancelled and the answered case post here, and cancelledSince() matches on this path,
// so requests to other paths never enter its count.
constexpr char kSlowPath[] = "/rest/v1/rpc/rt_slow_read_raw";

// Cancelled requests to `path` listed after the `since`-th cancellation.
int cancelledSince(const QJsonObject& counts, qint64 since, const QString& path) {
    // `since` is the cancelled total read earlier and is compared with each entry's seq. With
    // since = 7 and entries 7, 8 and 9 for the path, the result is 2.
    int n = 0;
    for (const QJsonValue& v : counts.value(QLatin1String("recent_cancelled")).toArray()) {
        const QJsonObject e = v.toObject();
        if (e.value(QLatin1String("seq")).toInteger() > since &&
            e.value(QLatin1String("path")).toString() == path)
            ++n;
    }
    return n;
}

} // namespace

class RequestCountersTest : public QObject {
    Q_OBJECT

    QString m_host;
    quint16 m_port = 0;
    QByteArray m_anon;
    QByteArray m_service;
    // One keep-alive client for the counts, the sign-ups and the answered requests. The cancelling
    // case opens a socket of its own, so closing that one leaves this connection alone.
    std::unique_ptr<RawHttp> m_http;

    // A refused read only warns. Numbers absent from the object then read as 0 in the callers, so
    // the warning is what explains a later mismatch.
    QJsonObject counts() {
        const auto r =
            m_http->request("GET", "/debug/v1/requests",
                            {{"apikey", m_service}, {"Authorization", "Bearer " + m_service}});
        if (r.status != 200)
            qWarning() << "counts:" << r.status << r.body;
        return r.json().toObject();
    }

    // An access token of a new user of this test.
    QByteArray userToken() {
        // Twelve random hex digits keep the address new on each call; the users are not deleted
        // afterwards, so a fixed one would collide with an earlier run.
        const QString email = QStringLiteral("counters-%1@example.com")
                                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        const QByteArray password = "counters-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        const QByteArray user =
            QJsonDocument(QJsonObject{{QStringLiteral("email"), email},
                                      {QStringLiteral("password"), QString::fromLatin1(password)},
                                      {QStringLiteral("email_confirm"), true}})
                .toJson(QJsonDocument::Compact);
        const auto created = m_http->request("POST", "/auth/v1/admin/users",
                                             {{"apikey", m_service},
                                              {"Authorization", "Bearer " + m_service},
                                              {"Content-Type", "application/json"}},
                                             user);
        if (created.status != 200)
            return {};
        const QByteArray signIn =
            QJsonDocument(QJsonObject{{QStringLiteral("email"), email},
                                      {QStringLiteral("password"), QString::fromLatin1(password)}})
                .toJson(QJsonDocument::Compact);
        const auto token =
            m_http->request("POST", "/auth/v1/token?grant_type=password",
                            {{"apikey", m_anon}, {"Content-Type", "application/json"}}, signIn);
        // A refused sign-in has no access_token, which reads as an empty string here. Both
        // failures therefore reach the caller as an empty token.
        return token.json()[QLatin1String("access_token")].toString().toLatin1();
    }

private Q_SLOTS:
    void initTestCase() {
        const auto backend = halvio::test::testBackend();
        QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
        const QUrl url(backend.url);
        m_host = url.host();
        m_port = quint16(url.port());
        m_anon = backend.anonKey.toUtf8();
        m_service = backend.serviceKey.toUtf8();
        m_http = std::make_unique<RawHttp>(m_host, m_port);
    }

    // The two headers vary separately. No key or an unknown one gives 401; a known key gives 403
    // unless both apikey and bearer are the service key, so neither of them is enough alone.
    void onlyTheServiceKeyReadsTheCounts_data() {
        QTest::addColumn<QByteArray>("apikey"); // "service", "anon", "bad" or empty
        QTest::addColumn<QByteArray>("bearer"); // "service", "anon", "user" or empty
        QTest::addColumn<int>("status");
        QTest::newRow("no key") << QByteArray() << QByteArray() << 401;
        QTest::newRow("a key not ours") << QByteArray("bad") << QByteArray() << 401;
        QTest::newRow("the anon key") << QByteArray("anon") << QByteArray("anon") << 403;
        QTest::newRow("a user's token") << QByteArray("anon") << QByteArray("user") << 403;
        QTest::newRow("the service key as a user")
            << QByteArray("service") << QByteArray("user") << 403;
        QTest::newRow("a service bearer with the anon key")
            << QByteArray("anon") << QByteArray("service") << 403;
        QTest::newRow("the service key") << QByteArray("service") << QByteArray("service") << 200;
    }

    void onlyTheServiceKeyReadsTheCounts() {
        QFETCH(QByteArray, apikey);
        QFETCH(QByteArray, bearer);
        QFETCH(int, status);
        // Turns the table's words into real keys when the case runs, since the keys are not in the
        // rows and a user's token has to be created by signing up and in.
        auto key = [&](const QByteArray& which) -> QByteArray {
            if (which == "service")
                return m_service;
            if (which == "anon")
                return m_anon;
            if (which == "bad")
                return "not-a-key";
            if (which == "user")
                return userToken();
            return {};
        };
        RawHttp::Headers headers;
        // An empty cell leaves the header out altogether instead of sending it without a value.
        if (!apikey.isEmpty())
            headers.append({"apikey", key(apikey)});
        if (!bearer.isEmpty()) {
            const QByteArray token = key(bearer);
            // Without this check a failed sign-up would send "Bearer " with nothing behind it and
            // test another case than the one named.
            QVERIFY(!token.isEmpty());
            headers.append({"Authorization", "Bearer " + token});
        }
        const auto r = m_http->request("GET", "/debug/v1/requests", headers);
        QCOMPARE(r.status, status);
        const QJsonObject body = r.json().toObject();
        QCOMPARE(body.contains(QLatin1String("cancelled")), status == 200);
        QCOMPARE(body.contains(QLatin1String("recent_cancelled")), status == 200);
        // Checked for refusals as well: no answer may repeat the service key.
        QVERIFY(!r.body.contains(m_service));
        if (status == 200) {
            // This very request was read and is not answered yet.
            QVERIFY(body.value(QLatin1String("received")).toInteger() >
                    body.value(QLatin1String("answered")).toInteger() +
                        body.value(QLatin1String("cancelled")).toInteger());
            QVERIFY(body.value(QLatin1String("answered")).toInteger() > 0);
        }
    }

    void clientGoneBeforeTheAnswerIsCancelled_data() {
        QTest::addColumn<int>("requests"); // pipelined on one connection
        QTest::newRow("one request") << 1;
        QTest::newRow("two pipelined") << 2;
    }

    // The client sends its reads and closes while the server still works on them: each is
    // counted as cancelled under its path, none as answered to that client.
    void clientGoneBeforeTheAnswerIsCancelled() {
        QFETCH(int, requests);
        // Read before the requests are sent, so that cancellations of earlier cases have a seq at
        // or below it and are left out.
        const qint64 before = counts().value(QLatin1String("cancelled")).toInteger();
        {
            QTcpSocket s;
            s.connectToHost(m_host, m_port);
            QVERIFY(s.waitForConnected(5000));
            // Larger than the 50 of the case that waits for its answer: the client has to be gone
            // before this answer is ready.
            const QByteArray body = R"({"ms":600})";
            QByteArray out;
            // The requests are joined into one write with no read between them. Each
            // Content-Length marks where the next request begins.
            for (int i = 0; i < requests; ++i)
                out += QByteArray("POST ") + kSlowPath +
                       " HTTP/1.1\r\nHost: x\r\napikey: " + m_anon +
                       "\r\nContent-Type: application/json\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\n\r\n" + body;
            s.write(out);
            QVERIFY(s.waitForBytesWritten(5000));
            // Closed without reading a byte. The server learns of it on its own, which is why the
            // counts are polled below.
            s.close();
        }
        // The server may notice the closed connection only some time later, so the list is read
        // again until it shows the exact number or 20 seconds pass. The polling goes to another
        // path and cannot add to the count.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return cancelledSince(counts(), before, QLatin1String(kSlowPath)) ==
                                requests;
                     },
                     20000),
                 qPrintable(QStringLiteral("%1 of %2 requests counted as cancelled")
                                .arg(cancelledSince(counts(), before, QLatin1String(kSlowPath)))
                                .arg(requests)));
    }

    // A client that stays for its answer is answered, and nothing of it is listed cancelled.
    void answeredRequestIsNotCancelled() {
        const qint64 before = counts().value(QLatin1String("cancelled")).toInteger();
        const qint64 answeredBefore = counts().value(QLatin1String("answered")).toInteger();
        const auto r = m_http->request("POST", kSlowPath,
                                       {{"apikey", m_anon}, {"Content-Type", "application/json"}},
                                       R"({"ms":50})");
        QCOMPARE(r.status, 200);
        const QJsonObject after = counts();
        // Greater, not one more: the counts() requests made around this one are requests to the
        // same server too.
        QVERIFY(after.value(QLatin1String("answered")).toInteger() > answeredBefore);
        // The cancelling case uses the same path, so without `before` its entries would be found
        // here.
        QCOMPARE(cancelledSince(after, before, QLatin1String(kSlowPath)), 0);
    }
};

QTEST_GUILESS_MAIN(RequestCountersTest)

#include "request_counters_test.moc"
