/*
 * Tests a running backend from outside, over raw TCP sockets, so that malformed, pipelined,
 * oversized and stalled input can be sent exactly as written. initTestCase() must run first: it
 * stores the host, port, keys and server process id that the other methods use. Prepared data goes
 * in through serviceRequest(), one connection per request, while the tests open their own sockets
 * and read them with readUntilClosed(). Where memory matters, the server's resident size is read
 * from /proc. The last tests upgrade a connection with openWebSocket() and compare the raw frames
 * that come back.
 */
#include "tests/backend/rest/http_limits_test.h"

#include "tests/support/test_backend.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUuid>

namespace {

// The sanitizer build's server keeps what it frees in quarantine, so its resident size grows
// with everything it ever read: the memory bounds are checked by the normal build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kServerMemoryMeasurable = false;
#else
constexpr bool kServerMemoryMeasurable = true;
#endif

// Reads until the peer closes or `ms` pass; everything received.
QByteArray readUntilClosed(QTcpSocket& s, int ms, bool* closed = nullptr) {
    QByteArray got;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // The state is looked at before waiting, and readAll() still returns what arrived together
        // with the close, so an answer sent just before it isn't lost.
        if (s.state() != QAbstractSocket::ConnectedState) {
            got += s.readAll();
            if (closed)
                *closed = true;
            return got;
        }
        // Waits in slices of at most 200 ms, so the deadline and the connection's state are looked
        // at again even when nothing arrives.
        s.waitForReadyRead(int(qMin<qint64>(200, deadline.remainingTime())));
        got += s.readAll();
    }
    if (closed)
        *closed = s.state() != QAbstractSocket::ConnectedState;
    return got;
}

// Finds status lines anywhere in the bytes, without following lengths, which is enough to count
// pipelined answers. A body holding such text would be counted too, so pass the head alone when
// the content is arbitrary, as acceptedUploadStreamed() does.
QList<int> statuses(const QByteArray& responses) {
    static const QRegularExpression statusLine(QStringLiteral("HTTP/1\\.1 (\\d{3}) "));
    QList<int> out;
    auto it = statusLine.globalMatch(QString::fromLatin1(responses));
    while (it.hasNext())
        out.append(it.next().captured(1).toInt());
    return out;
}

} // namespace

namespace {

// `key` includes the colon. From "VmRSS:   1234 kB" the rest is trimmed and its first word gives
// 1234. Returns -1 if the file can't be opened or has no such line, as on a system without /proc.
qint64 procStatusKb(qint64 pid, const QByteArray& key) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

qint64 HttpLimitsTest::serverRssKb() const {
    return procStatusKb(m_serverPid, "VmRSS:");
}

// The kernel's own high-water mark, so a short peak between two samples isn't missed. It covers
// the time since the process started or since resetServerPeak() succeeded.
qint64 HttpLimitsTest::serverPeakRssKb() const {
    return procStatusKb(m_serverPid, "VmHWM:");
}

// On Linux, writing 5 to clear_refs sets the peak back to the current resident size. The write is
// buffered, so the flush decides whether the kernel took it, for instance when permission is
// lacking.
bool HttpLimitsTest::resetServerPeak() const {
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(m_serverPid));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1 && f.flush();
}

// Sends one request with the service key and returns the raw answer, head and body. "Connection:
// close" makes the end of the connection mark the end of the answer. If connecting fails the
// result is empty, so statuses() gives an empty list and the caller's comparison fails.
QByteArray HttpLimitsTest::serviceRequest(const QByteArray& method, const QByteArray& target,
                                          const QByteArray& contentType,
                                          const QByteArray& body) const {
    QTcpSocket s;
    s.connectToHost(m_host, m_port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(method + ' ' + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\napikey: " +
            m_anon + "\r\nAuthorization: Bearer " + m_service + "\r\nContent-Type: " + contentType +
            "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
    for (qsizetype at = 0; at < body.size(); at += 0x100000) {
        s.write(body.mid(at, 0x100000));
        // Keeps at most about 4 MiB queued in this process. The state is part of the condition
        // because a server that closes early would otherwise leave the loop waiting for bytes that
        // can't be sent.
        while (s.bytesToWrite() > 4 * 0x100000 && s.state() == QAbstractSocket::ConnectedState)
            s.waitForBytesWritten(1000);
    }
    return readUntilClosed(s, 60000);
}

void HttpLimitsTest::initTestCase() {
    const auto backend = halvio::test::testBackend();
    QVERIFY2(backend.valid(), "no backend: run through ctest (fixture `backend`)");
    const QUrl url(backend.url);
    m_host = url.host();
    m_port = quint16(url.port());
    m_anon = backend.anonKey.toUtf8();
    m_service = backend.serviceKey.toUtf8();
    // The process id is optional: without it the streaming tests skip or leave out their memory
    // checks, and the rest run as usual. Text that is no number gives 0, which counts as no
    // process.
    QFile pid(qEnvironmentVariable("HALVIO_TEST_BACKEND_DIR") + QStringLiteral("/backend.pid"));
    if (pid.open(QIODevice::ReadOnly))
        m_serverPid = pid.readAll().trimmed().toLongLong();
}

void HttpLimitsTest::framing_data() {
    QTest::addColumn<QByteArray>("bytes"); // {key} is the API key
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("closes");

    // Appended to other requests as a probe: it is answered with 200 only if the server found the
    // exact end of the request before it.
    const QByteArray health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    QTest::newRow("pipelined, answered in order")
        << health + "GET /nope HTTP/1.1\r\nHost: x\r\n\r\n" + health << QList<int>{200, 404, 200}
        << false;
    // The chunks of 5, 4 and 4 bytes join to {"a":2,"b":3}. The second size line carries an
    // extension that must be ignored, and the cuts fall inside the JSON tokens.
    QTest::newRow("chunked body")
        << QByteArray("POST /rest/v1/rpc/rt_add HTTP/1.1\r\nHost: x\r\napikey: {key}\r\n"
                      "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "5\r\n{\"a\":\r\n4;ext=1\r\n2,\"b\r\n4\r\n\":3}\r\n0\r\n\r\n") +
               health
        << QList<int>{200, 200} << false;
    // The second request is already sent, yet it must stay unanswered: one status, then the close.
    QTest::newRow("Connection: close ends after the answer")
        << QByteArray("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") + health
        << QList<int>{200} << true;
    // With two conflicting lengths the end of the body is ambiguous, so the connection can't be
    // used for another request and must close after the 400.
    QTest::newRow("both lengths at once")
        << QByteArray("POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << QList<int>{400} << true;
    QTest::newRow("malformed Content-Length")
        << QByteArray("POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n")
        << QList<int>{400} << true;
    QTest::newRow("malformed chunk size")
        << QByteArray("POST /health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "zz\r\n")
        << QList<int>{400} << true;
    QTest::newRow("headers too large")
        << QByteArray("GET /health HTTP/1.1\r\nX-Big: ") + QByteArray(70 * 1024, 'a') + "\r\n\r\n"
        << QList<int>{431} << true;
    QTest::newRow("malformed request line")
        << QByteArray("GARBAGE\r\n\r\n") << QList<int>{400} << true;
    // The head's lines: names in any case, values trimmed, lines ended by LF alone allowed.
    QTest::newRow("no header lines")
        << QByteArray("GET /health HTTP/1.1\r\n\r\n") + health << QList<int>{200, 200} << false;
    // Only the single lines end in LF here; the head as a whole still ends with an empty CRLF
    // line.
    QTest::newRow("lines ended by LF alone")
        << QByteArray("GET /health HTTP/1.1\nHost: x\nX-A: b\r\n\r\n") + health
        << QList<int>{200, 200} << false;
    QTest::newRow("name in capitals, value spaced")
        << QByteArray("GET /health HTTP/1.1\r\nHost: x\r\nCONNECTION:   close  \r\n\r\n") + health
        << QList<int>{200} << true;
    QTest::newRow("header without a colon")
        << QByteArray("GET /health HTTP/1.1\r\nHost x\r\n\r\n") << QList<int>{400} << true;
    QTest::newRow("header name with a space")
        << QByteArray("GET /health HTTP/1.1\r\nBad Name: x\r\n\r\n") << QList<int>{400} << true;
    // Bare LF is accepted as a line end, but an empty line made that way doesn't end the head: the
    // request is refused, and "X: y" isn't taken for a body.
    QTest::newRow("empty line inside the head")
        << QByteArray("GET /health HTTP/1.1\r\nHost: x\n\nX: y\r\n\r\n") << QList<int>{400} << true;
}

void HttpLimitsTest::framing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, expected);
    QFETCH(bool, closes);
    QTcpSocket s;
    s.connectToHost(m_host, m_port);
    QVERIFY(s.waitForConnected(5000));
    s.write(bytes.replace("{key}", m_anon));
    bool closed = false;
    QByteArray got;
    QDeadlineTimer deadline(15000);
    // Reads in short rounds until enough status lines are in. A round lasts its full 300 ms while
    // the connection stays open, so a surplus answer that comes in that time is seen too and fails
    // the exact comparison below.
    while (!deadline.hasExpired() && statuses(got).size() < expected.size() && !closed)
        got += readUntilClosed(s, 300, &closed);
    // The answer may arrive before the close does, so the rows that expect one get up to 5 more
    // seconds for it.
    if (closes && !closed)
        got += readUntilClosed(s, 5000, &closed);
    QCOMPARE(statuses(got), expected);
    QCOMPARE(closed, closes);
}

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
};

// Splits pipelined answers by their Content-Length; `heads[i]` marks an answer without a body.
QList<Answer> answers(const QByteArray& bytes, const QList<bool>& heads) {
    // The pattern starts at a line break, so it matches a header at the start of its line, in any
    // case.
    static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
    QList<Answer> out;
    qsizetype at = 0;
    while (out.size() < heads.size()) {
        const qsizetype end = bytes.indexOf("\r\n\r\n", at);
        // Stops at an incomplete head, and also when the next answer doesn't begin exactly where
        // the last one ended, as when two answers are mixed. The test of `end` comes first, so
        // `at` is inside the bytes when they are sliced.
        if (end < 0 || !QByteArrayView(bytes).sliced(at).startsWith("HTTP/1.1 "))
            break;
        const QString head = QString::fromLatin1(bytes.mid(at, end - at));
        const auto m = length.match(head);
        // The answer to a HEAD may state the length of a body that isn't sent, so it counts as 0
        // here. So does an answer without the header, such as a 204.
        const qsizetype size =
            m.hasMatch() && !heads.at(out.size()) ? m.captured(1).toLongLong() : 0;
        // The body isn't complete yet. The caller reads more and splits the whole buffer again
        // from the start.
        if (end + 4 + size > bytes.size())
            break;
        // "HTTP/1.1 " is 9 characters long, so the three digits from index 9 are the status.
        out.append({head.mid(9, 3).toInt(), bytes.mid(end + 4, size)});
        at = end + 4 + size;
    }
    return out;
}

} // namespace

// The lines are later split at spaces, so neither a target nor a body may contain one.
void HttpLimitsTest::pipelinedReadsAnsweredInOrder_data() {
    // One request per line: METHOD target [body]; {post} is a post of the test's own.
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QByteArrayList>("bodies"); // "*": any

    const QByteArray likes = "/rest/v1/rt_posts?select=likes&id=eq.{post}";
    // The first read must not see the later write, and the last one must: 0, then 7. Reads that
    // overtake the PATCH, or wait for it wrongly, show up in the bodies.
    QTest::newRow("a write between two reads")
        << QByteArrayList{"GET " + likes, "PATCH /rest/v1/rt_posts?id=eq.{post} {\"likes\":7}",
                          "GET " + likes}
        << QList<int>{200, 204, 200} << QByteArrayList{R"([{"likes":0}])", "", R"([{"likes":7}])"};
    QTest::newRow("reads after a write")
        << QByteArrayList{"PATCH /rest/v1/rt_posts?id=eq.{post} {\"likes\":3}", "GET " + likes,
                          "HEAD " + likes, "GET " + likes}
        << QList<int>{204, 200, 200, 200}
        << QByteArrayList{"", R"([{"likes":3}])", "", R"([{"likes":3}])"};
    // A failed read must take only its own place in the order and leave the answers around it
    // intact.
    QTest::newRow("a failing read among good ones")
        << QByteArrayList{"GET " + likes, "GET /rest/v1/rt_posts?select=likes&id=eq.nope",
                          "GET /rest/v1/rt_nope", "GET " + likes}
        << QList<int>{200, 400, 404, 200}
        << QByteArrayList{R"([{"likes":0}])", "*", "*", R"([{"likes":0}])"};
    // An answer larger than the sockets' buffers leaves part of itself waiting on the server:
    // what follows must wait behind it.
    const QByteArray title(1500 * 1000, 'x');
    QByteArray aliases, big = "[{";
    // Selects the same column under six names, a to f, so a title of 1.5 MB is stored once but
    // answered as about 9 MB. `big` is built alongside as the exact JSON expected.
    for (char c = 'a'; c <= 'f'; ++c) {
        aliases += QByteArray(aliases.isEmpty() ? "" : ",") + c + ":title";
        big += QByteArray(c == 'a' ? "" : ",") + '"' + c + "\":\"" + title + '"';
    }
    big += "}]";
    QTest::newRow("a large answer before a small one")
        << QByteArrayList{"PATCH /rest/v1/rt_posts?id=eq.{post} {\"title\":\"" + title + "\"}",
                          "GET /rest/v1/rt_posts?select=" + aliases + "&id=eq.{post}",
                          "GET " + likes}
        << QList<int>{204, 200, 200} << QByteArrayList{"", big, R"([{"likes":0}])"};
}

void HttpLimitsTest::pipelinedReadsAnsweredInOrder() {
    QFETCH(QByteArrayList, requests);
    QFETCH(QList<int>, expected);
    QFETCH(QByteArrayList, bodies);

    // A new id for each row keeps the rows and repeated runs apart, and every row starts from a
    // post with 0 likes.
    const QByteArray profile = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QCOMPARE(statuses(serviceRequest("POST", "/rest/v1/rt_profiles", "application/json",
                                     R"({"id":")" + profile + R"(","username":"pipe_)" +
                                         profile.left(8) + "\"}")),
             QList<int>{201});
    QCOMPARE(statuses(serviceRequest("POST", "/rest/v1/rt_posts", "application/json",
                                     R"({"user_id":")" + profile + R"(","title":"pipelined"})")),
             QList<int>{201});
    // The profile is new and has a single post, so filtering by its id finds that post.
    const QByteArray found =
        serviceRequest("GET", "/rest/v1/rt_posts?select=id&user_id=eq." + profile, {}, {});
    const QJsonDocument rows = QJsonDocument::fromJson(found.mid(found.indexOf("\r\n\r\n") + 4));
    // A missing or unreadable id turns into 0, which the next check catches before it gets into
    // the requests.
    const QByteArray post = QByteArray::number(rows[0][QLatin1String("id")].toInteger());
    QVERIFY(post != "0");

    QByteArray bytes;
    QList<bool> heads;
    // Taken by value, because the placeholder is replaced in the copy. Lines without a third word
    // give an empty body and a Content-Length of 0.
    for (QByteArray line : requests) {
        line.replace("{post}", post);
        const QByteArrayList parts = line.split(' ');
        const QByteArray body = parts.value(2);
        bytes += parts.at(0) + ' ' + parts.at(1) + " HTTP/1.1\r\nHost: x\r\napikey: " + m_anon +
                 "\r\nAuthorization: Bearer " + m_service +
                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body;
        heads.append(parts.at(0) == "HEAD");
    }
    QTcpSocket s;
    s.connectToHost(m_host, m_port);
    QVERIFY(s.waitForConnected(5000));
    s.write(bytes); // at once: the server reads them in one go
    QByteArray got;
    QList<Answer> all;
    QDeadlineTimer deadline(15000);
    // Ends once every answer is complete, or early if the server closes; the comparison of the
    // codes then shows how many came.
    while (!deadline.hasExpired() && all.size() < expected.size() &&
           s.state() == QAbstractSocket::ConnectedState) {
        s.waitForReadyRead(200);
        got += s.readAll();
        all = answers(got, heads);
    }
    QList<int> codes;
    for (const Answer& a : all)
        codes.append(a.status);
    // Comparing the whole list first also fixes the number of answers, so the index into `bodies`
    // below stays in range.
    QCOMPARE(codes, expected);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (bodies.at(i) != "*")
            QCOMPARE(all.at(i).body, bodies.at(i));
}

void HttpLimitsTest::bodyOverLimitRefused_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("errorText"); // part of the error body

    // The size is only announced; the test sends 64 KiB of the body. The error text differs by
    // route: storage and REST each answer in their own format.
    QTest::newRow("upload of 1 GB announced")
        << QByteArray(
               "POST /storage/v1/object/any/big.bin HTTP/1.1\r\nHost: x\r\n"
               "Content-Type: application/octet-stream\r\nContent-Length: 1073741824\r\n\r\n")
        << QByteArray(R"("statusCode":"413")");
    QTest::newRow("REST body over the request limit")
        << QByteArray("POST /rest/v1/rt_posts HTTP/1.1\r\nHost: x\r\n"
                      "Content-Type: application/json\r\nContent-Length: 20000000\r\n\r\n")
        << QByteArray(R"("code":"PGRST413")");
    // The refusal must be the only answer. An interim "HTTP/1.1 100" would be counted by
    // statuses() and break the comparison with a single 413.
    QTest::newRow("waiting for 100-continue")
        << QByteArray("PUT /storage/v1/object/any/big.bin HTTP/1.1\r\nHost: x\r\n"
                      "Expect: 100-continue\r\nContent-Length: 900000000\r\n\r\n")
        << QByteArray("maximum allowed size");
}

void HttpLimitsTest::bodyOverLimitRefused() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, errorText);
    QTcpSocket s;
    s.connectToHost(m_host, m_port);
    QVERIFY(s.waitForConnected(5000));
    s.write(head);
    // Far less than any row announces, so the server can't wait for the whole body before it
    // refuses.
    s.write(QByteArray(64 * 1024, 'x'));
    bool closed = false;
    const QByteArray got = readUntilClosed(s, 10000, &closed);
    QCOMPARE(statuses(got), QList<int>{413});
    QVERIFY2(got.contains(errorText), got.constData());
    QVERIFY(got.contains("Connection: close"));
    QVERIFY(closed);
}

// Sends an endless chunked upload until the server refuses it, and watches the server's memory
// meanwhile. Sending stops at the first byte of an answer, at a disconnect, after 1 GiB or after
// 120 s.
void HttpLimitsTest::hugeUploadKeepsMemoryFlat() {
    if (m_serverPid <= 0 || serverRssKb() < 0)
        QSKIP("the fixture's server process is not visible here");
    // Chunked, so no length announces the size: the server must count and stop at its limit.
    const qint64 before = serverRssKb();
    qint64 peak = before;
    QTcpSocket s;
    s.connectToHost(m_host, m_port);
    QVERIFY(s.waitForConnected(5000));
    s.write("POST /storage/v1/object/any/huge.bin HTTP/1.1\r\nHost: x\r\n"
            "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    // The chunk size is hexadecimal: 100000 is 1048576 bytes. The closing chunk of size 0 is never
    // sent, so the upload has no end of its own.
    const QByteArray chunk = "100000\r\n" + QByteArray(0x100000, 'z') + "\r\n"; // 1 MiB
    QByteArray got;
    qint64 sent = 0;
    QElapsedTimer clock;
    clock.start();
    while (sent < 1024LL * 1024 * 1024 && s.state() == QAbstractSocket::ConnectedState &&
           clock.elapsed() < 120000) {
        s.write(chunk);
        sent += 0x100000;
        // Without this wait the loop would pile up the data in this process, and `sent` would say
        // little about what the server had taken.
        while (s.bytesToWrite() > 4 * 0x100000 && s.state() == QAbstractSocket::ConnectedState)
            s.waitForBytesWritten(1000);
        got += s.readAll();
        // Reading /proc for each chunk isn't needed; every 16 MiB is enough to see memory grow
        // with the upload.
        if (sent % (16 * 0x100000) == 0)
            peak = qMax(peak, serverRssKb());
        if (!got.isEmpty())
            break;
    }
    bool closed = false;
    got += readUntilClosed(s, 10000, &closed);
    peak = qMax(peak, serverRssKb());
    qInfo("sent %lld MiB before the refusal; server RSS %lld -> peak %lld KiB", sent >> 20, before,
          peak);
    QCOMPARE(statuses(got), QList<int>{413});
    QVERIFY(got.contains(R"("statusCode":"413")"));
    QVERIFY(closed);
    // Less than the full gigabyte proves that the refusal stopped the loop, not the end of the
    // data.
    QVERIFY(sent < 1024LL * 1024 * 1024);
    // The bound is in KiB, so growth must stay under 100 MiB.
    if (kServerMemoryMeasurable)
        QVERIFY2(peak - before < 100 * 1024, "the server held the upload in memory");
}

// Uploads one file as a raw body and one as a multipart form, then reads both back and compares
// every byte. The bucket has to be created before either upload.
void HttpLimitsTest::acceptedUploadStreamed() {
    const QByteArray bucket =
        "limits-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36);
    QCOMPARE(statuses(serviceRequest("POST", "/storage/v1/bucket", "application/json",
                                     R"({"id":")" + bucket + R"(","name":")" + bucket + "\"}")),
             QList<int>{200});
    // Bytes that differ along the file, so a misplaced piece changes the digest.
    QByteArray big(45 * 0x100000, '\0');
    // i * 131 alone repeats every 256 bytes. The second term adds 1 after each 4099, so the whole
    // pattern repeats at 4099 * 256 = 1049344 bytes, which is no multiple of 1 MiB. Byte 4099 is
    // 138, where the first term alone would give 137.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131 + i / 4099) & 0xff);
    const QByteArray boundary = "b0undary";
    const QByteArray small = big.left(3 * 0x100000);
    // A plain field, then the file in a part with an empty name. Only the file's bytes may end up
    // in the object, without the part headers and the line break before the closing boundary.
    const QByteArray form = "--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n"
                            "60\r\n--" +
                            boundary +
                            "\r\nContent-Disposition: form-data; name=\"\"; filename=\"s.bin\"\r\n"
                            "Content-Type: application/octet-stream\r\n\r\n" +
                            small + "\r\n--" + boundary + "--\r\n";

    // The reset has to come right before the upload, or an earlier test's peak would be measured.
    // It is the third condition, so nothing is reset when the build or a missing process id rules
    // out measuring.
    const bool measured =
        kServerMemoryMeasurable && m_serverPid > 0 && resetServerPeak() && serverPeakRssKb() > 0;
    const qint64 before = serverRssKb();
    const QByteArray stored = serviceRequest("POST", "/storage/v1/object/" + bucket + "/big.bin",
                                             "application/octet-stream", big);
    // Read before any other request, so the peak belongs to this upload.
    const qint64 peak = serverPeakRssKb();
    QCOMPARE(statuses(stored), QList<int>{200});
    // The bound is the file's own size in KiB: 45 MiB is 46080.
    if (measured) {
        qInfo("45 MiB upload: server RSS %lld KiB, peak during it %lld KiB", before, peak);
        // Holding it whole would take its size at least; reading it in pieces leaves only
        // the socket's and the allocator's share.
        QVERIFY2(peak - before < big.size() / 1024, "the server held the upload in memory");
    }
    QCOMPARE(statuses(serviceRequest("POST", "/storage/v1/object/" + bucket + "/small.bin",
                                     "multipart/form-data; boundary=" + boundary, form)),
             QList<int>{200});

    for (const auto& [name, bytes] :
         {std::pair{QByteArray("big.bin"), big}, std::pair{QByteArray("small.bin"), small}}) {
        const QByteArray got = serviceRequest(
            "GET", "/storage/v1/object/authenticated/" + bucket + '/' + name, "text/plain", {});
        const qsizetype headEnd = got.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        // Only the head is searched for a status, since the content is arbitrary bytes.
        QCOMPARE(statuses(got.left(headEnd)), QList<int>{200});
        // Everything behind the head counts as content, so this relies on the download not being
        // chunked.
        const QByteArray content = got.mid(headEnd + 4);
        QCOMPARE(content.size(), bytes.size());
        QVERIFY2(content == bytes, name.constData());
    }
}

// Checks that a client can't hold a connection by being slow: both sockets must get a 408 and be
// closed within 30 s. They run side by side to share the waiting time.
void HttpLimitsTest::stalledRequestsTimedOut() {
    // Both at once: a body that stops after its headers announced it, and headers that trickle.
    QTcpSocket body;
    QTcpSocket heads;
    body.connectToHost(m_host, m_port);
    heads.connectToHost(m_host, m_port);
    QVERIFY(body.waitForConnected(5000));
    QVERIFY(heads.waitForConnected(5000));
    // 100 bytes are announced and 5 are sent; nothing more follows.
    body.write("POST /rest/v1/rt_posts HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"a\":");
    body.flush();
    QElapsedTimer clock;
    clock.start();
    // There is no empty line at the end, so the head stays incomplete even after its last byte. At
    // 65 bytes and two a second it would trickle for over 30 s, so a timer restarted by each byte
    // would not run out in time.
    const QByteArray trickle =
        "GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: abcdefghijklmnopqrstuvwxyz";
    qsizetype i = 0;
    bool bodyClosed = false;
    bool headsClosed = false;
    QByteArray bodyGot;
    QByteArray headsGot;
    // While both sockets are open, one pass takes two reads of 250 ms, which sets the pace of the
    // trickle. The loop's 40 s exceed the 30 s demanded below, so a late close is told apart from
    // none.
    while (clock.elapsed() < 40000 && !(bodyClosed && headsClosed)) {
        if (!headsClosed && i < trickle.size()) {
            heads.write(trickle.mid(i++, 1)); // one byte every half second
            heads.flush();
        }
        if (!bodyClosed)
            bodyGot += readUntilClosed(body, 250, &bodyClosed);
        if (!headsClosed)
            headsGot += readUntilClosed(heads, 250, &headsClosed);
    }
    qInfo("closed after %lld ms", clock.elapsed());
    QVERIFY(bodyClosed);
    QVERIFY(headsClosed);
    QCOMPARE(statuses(bodyGot), QList<int>{408});
    QCOMPARE(statuses(headsGot), QList<int>{408});
    QVERIFY(clock.elapsed() < 30000);
}

// Connects and upgrades to a WebSocket. Returns true only for a 101 answer with the accept value
// that belongs to the fixed key, and with nothing read beyond the head.
bool HttpLimitsTest::openWebSocket(QTcpSocket& s) const {
    s.connectToHost(m_host, m_port);
    if (!s.waitForConnected(5000))
        return false;
    s.write("GET /realtime/v1/websocket?apikey=" + m_anon +
            "&vsn=1.0.0 HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray got;
    QDeadlineTimer deadline(10000);
    while (!got.contains("\r\n\r\n") && !deadline.hasExpired())
        if (s.waitForReadyRead(500))
            got += s.readAll();
    // Frames may follow the head in the same read: they are the caller's.
    const qsizetype end = got.indexOf("\r\n\r\n");
    if (end < 0 || !got.startsWith("HTTP/1.1 101") ||
        !got.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"))
        return false;
    // Bytes already taken from the socket can't be handed on to the caller, so a frame that came
    // along with the head makes this fail instead of being lost.
    return end + 4 == got.size();
}

void HttpLimitsTest::unmaskedFramesRefused() {
    auto open = [this](QTcpSocket& s) { return openWebSocket(s); };
    const QByteArray heartbeat =
        R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})";
    // Builds the same heartbeat with or without a mask, so the mask is the only difference between
    // the two connections. The length goes straight into the 7-bit field, which holds because the
    // text has 62 bytes.
    auto frame = [&heartbeat](bool masked) -> QByteArray {
        QByteArray f;
        f.append(char(0x81));
        f.append(char((masked ? 0x80 : 0) | heartbeat.size()));
        if (!masked)
            return f + heartbeat;
        const QByteArray mask("\x11\x22\x33\x44", 4);
        f += mask;
        for (qsizetype i = 0; i < heartbeat.size(); ++i)
            f.append(char(heartbeat.at(i) ^ mask.at(i % 4)));
        return f;
    };

    // The masked frame goes first as a control: its reply shows that the message itself is
    // acceptable.
    QTcpSocket good;
    QVERIFY(open(good));
    good.write(frame(true));
    QByteArray reply;
    QDeadlineTimer deadline(10000);
    while (!reply.contains("phx_reply") && !deadline.hasExpired())
        if (good.waitForReadyRead(500))
            reply += good.readAll();
    QVERIFY2(reply.contains("phx_reply"), "a masked heartbeat is answered");

    QTcpSocket bad;
    QVERIFY(open(bad));
    bad.write(frame(false));
    bool closed = false;
    const QByteArray got = readUntilClosed(bad, 10000, &closed);
    QVERIFY(closed);
    // A close frame with status 1002 and nothing else.
    QVERIFY2(got.size() >= 4 && quint8(got.at(0)) == 0x88, got.toHex().constData());
    // The status follows the two head bytes, high byte first: 03 ea is 0x03ea = 1002.
    QCOMPARE((quint8(got.at(2)) << 8) | quint8(got.at(3)), 1002);
    QVERIFY(!got.contains("phx_reply"));
}

namespace {

// A masked client frame, its length in the shortest form.
QByteArray maskedFrame(quint8 first, const QByteArray& payload) {
    QByteArray f(1, char(first));
    const qsizetype n = payload.size();
    if (n < 126) {
        f.append(char(0x80 | n));
    } else {
        f.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            f.append(char((quint64(n) >> shift) & 0xff));
    }
    const QByteArray mask("\x0f\xa0\x5c\x33", 4);
    f += mask;
    for (qsizetype i = 0; i < n; ++i)
        f.append(char(payload.at(i) ^ mask.at(i % 4)));
    return f;
}

} // namespace

void HttpLimitsTest::webSocketFramesAnswered_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closes");
    const QByteArray heartbeat =
        R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})";
    // 0x69 is the length of the text, 105 bytes. The answer is compared byte for byte, so the
    // order of the JSON keys matters.
    const QByteArray reply =
        QByteArray("\x81\x69") +
        R"({"event":"phx_reply","join_ref":null,"payload":{"response":{},"status":"ok"},"ref":"1","topic":"phoenix"})";
    QTest::newRow("ping") << maskedFrame(0x89, "abc")
                          << QByteArray("\x8a\x03"
                                        "abc")
                          << false;
    // 0x01 is text without the final bit and 0x80 the final continuation. The pong must come
    // first, as the heartbeat is complete only after the ping.
    QTest::newRow("fragmented heartbeat, a ping between")
        << maskedFrame(0x01, heartbeat.left(10)) + maskedFrame(0x89, "p") +
               maskedFrame(0x80, heartbeat.mid(10))
        << QByteArray("\x8a\x01p") + reply << false;
    // The server returns the same code and reason: 5 bytes, two for 1000 and three for "bye". Then
    // it closes the connection.
    QTest::newRow("close echoed") << maskedFrame(0x88, "\x03\xe8"
                                                       "bye")
                                  << QByteArray("\x88\x05\x03\xe8"
                                                "bye")
                                  << true;
    // The codec's error goes out as a close frame, code first, then the text: 0x16 = 22 is 2 + 20
    // bytes.
    QTest::newRow("bad opcode") << maskedFrame(0x83, "x")
                                << QByteArray("\x88\x16\x03\xea"
                                              "Used reserved opcode")
                                << true;
    QTest::newRow("text that is no UTF-8") << maskedFrame(0x81, "\xff\xfe")
                                           << QByteArray("\x88\x21\x03\xef"
                                                         "Invalid UTF-8 code encountered.")
                                           << true;
    // Refused at its head, while the client is still sending: the close frame must not be lost
    // to a reset.
    QTest::newRow("oversized message") << maskedFrame(0x81, QByteArray(4 * 1024 * 1024 + 1, ' '))
                                       << QByteArray("\x88\x1e\x03\xf1"
                                                     "Received message is too big.")
                                       << true;
}

void HttpLimitsTest::webSocketFramesAnswered() {
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(bool, closes);
    QTcpSocket s;
    // Nothing behind the handshake has been read, so `got` starts at the server's first frame.
    QVERIFY(openWebSocket(s));
    s.write(sent);
    QByteArray got;
    bool closed = false;
    if (closes) {
        // The close ends the reading. The 20 s also have to cover sending the row of just over 4
        // MiB, which is written out while this waits.
        got = readUntilClosed(s, 20000, &closed);
    } else {
        QDeadlineTimer deadline(10000);
        while (got.size() < answer.size() && !deadline.hasExpired())
            if (s.waitForReadyRead(200))
                got += s.readAll();
        // Nothing more comes, and the socket stays open.
        got += readUntilClosed(s, 500, &closed);
    }
    // Compared as spaced hex, so a mismatch in binary frames can be read in the test's output.
    QCOMPARE(got.toHex(' '), answer.toHex(' '));
    QCOMPARE(closed, closes);
}

// Runs with a QCoreApplication and no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(HttpLimitsTest)
