/*
 * Checks the realtime building blocks directly, with no server or socket. The serializer is
 * compared against literal frames and against its own full encoding, the filter is followed from
 * text to SQL and bound parameters, and presence is driven through a sequence of track and untrack
 * calls. The last test is the only one with threads: it holds background jobs at a gate to see how
 * the worker pool shares its threads with requests. Table-driven tests take their rows from the
 * matching _data slot.
 */
#include "backend/server/realtime_filter.h"
#include "backend/server/realtime_presence.h"
#include "backend/server/realtime_serializer.h"
#include "backend/server/worker.h"
#include "backend/server/worker_pool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <functional>
#include <future>

using namespace Qt::StringLiterals;
using halvio::backend::RealtimeFilter;
using halvio::backend::RealtimeMessage;
using halvio::backend::RealtimePresence;
using halvio::backend::RealtimeSerializer;

// Pure pieces of the realtime service: wire forms, change filters, presence bookkeeping.
class RealtimeUnitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs each private slot as a test, except that a slot ending in _data only supplies
    // rows, and its partner runs once per row.
    void decodeText_data();
    void decodeText();
    void encodeMatchesRecordedFrames();
    void changeWithEncodedDataIsTheWholeEncoding_data();
    void changeWithEncodedDataIsTheWholeEncoding();
    void binaryBroadcastFrames();
    void filters_data();
    void filters();
    void filterSql();
    void presence();
    void requestsOvertakeAFanOutBacklog();
};

// QString() in a row means a null string, which decodeText() tells apart from an empty one. In the
// rows with ok false the last three columns are fillers and are not compared.
void RealtimeUnitsTest::decodeText_data() {
    QTest::addColumn<bool>("v2");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("joinRef");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("event");

    QTest::newRow("v2 join") << true
                             << QByteArray(
                                    R"(["6","6","realtime:room:1","phx_join",{"config":{}}])")
                             << true << u"6"_s << u"6"_s << u"phx_join"_s;
    QTest::newRow("v2 heartbeat, null join ref")
        << true << QByteArray(R"([null,"8","phoenix","heartbeat",{}])") << true << QString()
        << u"8"_s << u"heartbeat"_s;
    QTest::newRow("v1 heartbeat without join_ref")
        << false << QByteArray(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"8"})")
        << true << QString() << u"8"_s << u"heartbeat"_s;
    // Valid JSON, but an object where a v2 socket takes an array: the version picks the form, with
    // no fallback to the other.
    QTest::newRow("v1 frame on a v2 socket")
        << true << QByteArray(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"8"})")
        << false << QString() << QString() << QString();
    QTest::newRow("v2 short array") << true << QByteArray(R"(["6","6","t","e"])") << false
                                    << QString() << QString() << QString();
    QTest::newRow("topic not a string") << true << QByteArray(R"(["6","6",1,"e",{}])") << false
                                        << QString() << QString() << QString();
    QTest::newRow("not json") << false << QByteArray("{topic") << false << QString() << QString()
                              << QString();
}

void RealtimeUnitsTest::decodeText() {
    QFETCH(bool, v2);
    QFETCH(QByteArray, frame);
    QFETCH(bool, ok);
    const RealtimeSerializer s(v2 ? RealtimeSerializer::Version::V2
                                  : RealtimeSerializer::Version::V1);
    const auto m = s.decodeText(frame);
    // A refused frame leaves no message to look into, so those rows end after this check.
    QCOMPARE(m.has_value(), ok);
    if (!ok)
        return;
    QFETCH(QString, joinRef);
    // QString compares null and empty as equal, so the next line alone would accept an empty join
    // ref where the frame had none.
    QCOMPARE(m->joinRef.isNull(), joinRef.isNull());
    QCOMPARE(m->joinRef, joinRef);
    QTEST(m->ref, "ref");
    QTEST(m->event, "event");
}

void RealtimeUnitsTest::encodeMatchesRecordedFrames() {
    // Replies as the official client's recordings show them.
    const RealtimeMessage reply = RealtimeMessage::make(
        u"6"_s, u"6"_s, u"realtime:room:1"_s, u"phx_reply"_s,
        QJsonObject{{u"status"_s, u"ok"_s},
                    {u"response"_s, QJsonObject{{u"postgres_changes"_s, QJsonArray()}}}});
    const RealtimeSerializer v2(RealtimeSerializer::Version::V2);
    // QJsonObject keeps its keys sorted, which is why response comes before status here although
    // the reply was built the other way round.
    QCOMPARE(
        v2.encodeText(reply),
        QByteArray(
            R"(["6","6","realtime:room:1","phx_reply",{"response":{"postgres_changes":[]},"status":"ok"}])"));
    const RealtimeMessage heartbeat =
        RealtimeMessage::make(QString(), u"8"_s, u"phoenix"_s, u"phx_reply"_s,
                              QJsonObject{{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject()}});
    const RealtimeSerializer v1(RealtimeSerializer::Version::V1);
    const QJsonObject o = QJsonDocument::fromJson(v1.encodeText(heartbeat)).object();
    QCOMPARE(o.value(u"topic"_s).toString(), u"phoenix"_s);
    QCOMPARE(o.value(u"ref"_s).toString(), u"8"_s);
    // A missing key would read as undefined, for which isNull() is false, so this also proves that
    // join_ref is written out as an explicit null.
    QVERIFY(o.value(u"join_ref"_s).isNull());
    QCOMPARE(o.value(u"payload"_s).toObject().value(u"status"_s).toString(), u"ok"_s);
}

void RealtimeUnitsTest::changeWithEncodedDataIsTheWholeEncoding_data() {
    QTest::addColumn<bool>("v2");
    QTest::addColumn<QString>("topic");
    const QString plain = u"realtime:room:1"_s;
    // A topic is the client's own text: one holding the stand-in must not take the data.
    const QString standIn = uR"(realtime:{"data":0,"ids":[]} {"data":0,"ids":[1]})"_s;
    QTest::newRow("arrays") << true << plain;
    QTest::newRow("objects") << false << plain;
    QTest::newRow("arrays, stand-in in the topic") << true << standIn;
    QTest::newRow("objects, stand-in in the topic") << false << standIn;
}

// Builds the same change three ways and expects identical bytes: encoded in one go, through
// encodeChange() with the data already serialized, and by filling a frame cut beforehand for the
// topic.
void RealtimeUnitsTest::changeWithEncodedDataIsTheWholeEncoding() {
    QFETCH(bool, v2);
    QFETCH(QString, topic);
    const RealtimeSerializer s(v2 ? RealtimeSerializer::Version::V2
                                  : RealtimeSerializer::Version::V1);
    const QJsonObject data{
        {u"type"_s, u"UPDATE"_s},
        {u"record"_s, QJsonObject{{u"id"_s, 1}, {u"note"_s, uR"({"data":0,"ids":[2]} \u00e9)"_s}}},
        {u"old_record"_s, QJsonObject{{u"id"_s, 1}}},
        {u"errors"_s, QJsonValue::Null}};
    const QJsonArray ids{31000001, 31000002};
    const QByteArray whole =
        s.encodeText(RealtimeMessage::make(QString(), QString(), topic, u"postgres_changes"_s,
                                           QJsonObject{{u"ids"_s, ids}, {u"data"_s, data}}));
    // Compact form is required, since these bytes go into the message as they are and the whole
    // encoding has no whitespace.
    const QByteArray dataText = QJsonDocument(data).toJson(QJsonDocument::Compact);
    QCOMPARE(s.encodeChange(topic, ids, dataText), whole);
    // The message cut once for the topic, filled for each subscriber.
    const auto frame = s.changeFrame(topic);
    QVERIFY(frame);
    QCOMPARE(RealtimeSerializer::fillChange(*frame, {31000001, 31000002}, dataText), whole);
}

void RealtimeUnitsTest::binaryBroadcastFrames() {
    const RealtimeSerializer v2(RealtimeSerializer::Version::V2);
    // The kind-3 push the official client sent for send({event: "typing", payload: {user: "u1"}}).
    const QByteArray push = QByteArray::fromHex(
        "0301010f06000136377265616c74696d653a726f6f6d3a31747970696e677b2275736572223a227531227d");
    const auto m = v2.decodeBinary(push);
    QVERIFY(m);
    QCOMPARE(m->joinRef, u"6"_s);
    QCOMPARE(m->ref, u"7"_s);
    QCOMPARE(m->topic, u"realtime:room:1"_s);
    // The message event is the fixed word broadcast; the client's own event name, typing, travels
    // inside the payload next to its data.
    QCOMPARE(m->event, u"broadcast"_s);
    const QJsonObject payload = m->payload.toObject();
    QCOMPARE(payload.value(u"event"_s).toString(), u"typing"_s);
    QCOMPARE(payload.value(u"payload"_s).toObject().value(u"user"_s).toString(), u"u1"_s);
    QVERIFY(!m->hasBinary);

    // Lengths that point past the end, an unknown kind, or v1 sockets get nothing.
    QByteArray truncated = push.left(20);
    QVERIFY(!v2.decodeBinary(truncated));
    QByteArray kind = push;
    // The first byte selects the frame kind, so changing it alone must be enough to have the frame
    // refused.
    kind[0] = 9;
    QVERIFY(!v2.decodeBinary(kind));
    QVERIFY(!RealtimeSerializer(RealtimeSerializer::Version::V1).decodeBinary(push));

    // The server's kind-4 frame for the same broadcast, as recorded.
    QCOMPARE(RealtimeSerializer::encodeBroadcast(u"realtime:room:1"_s, u"typing"_s,
                                                 QByteArray(R"({"user":"u3"})"), true)
                 .value(),
             QByteArray::fromHex("040f0600017265616c74696d653a726f6f6d3a31747970696e677b227573"
                                 "6572223a227533227d"));
}

// Commas separate conditions only outside parentheses and quotes:
// kind=in.(like,love),user_id=neq.u1 counts as two, and the quoted "a,b" stays one value. Empty
// text is a valid filter with no conditions, unlike text that fails to parse. The count is
// compared only for rows with ok true.
void RealtimeUnitsTest::filters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("conditions");
    QTest::newRow("empty") << QString() << true << 0;
    QTest::newRow("eq") << u"room_id=eq.1"_s << true << 1;
    QTest::newRow("in and neq") << u"kind=in.(like,love),user_id=neq.u1"_s << true << 2;
    QTest::newRow("quoted in value") << u"name=in.(\"a,b\",c)"_s << true << 1;
    QTest::newRow("not") << u"status=not.eq.hidden"_s << true << 1;
    QTest::newRow("is null") << u"deleted_at=is.null"_s << true << 1;
    QTest::newRow("is garbage") << u"deleted_at=is.1;drop"_s << false << 0;
    QTest::newRow("unknown operator") << u"a=xx.1"_s << false << 0;
    QTest::newRow("no operator") << u"a=1"_s << false << 0;
    QTest::newRow("no column") << u"=eq.1"_s << false << 0;
    QTest::newRow("in without list") << u"a=in.1,2"_s << false << 0;
}

void RealtimeUnitsTest::filters() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const auto f = RealtimeFilter::parse(text);
    QCOMPARE(f.has_value(), ok);
    if (ok)
        QTEST(int(f->conditions().size()), "conditions");
}

// Each condition is wrapped in coalesce(..., false), so a comparison that yields SQL null counts
// as no match, also under not.
void RealtimeUnitsTest::filterSql() {
    const auto f =
        RealtimeFilter::parse(u"kind=in.(like,\"a\\\"b\"),user_id=not.neq.u1,x=is.null"_s);
    QVERIFY(f);
    // One parameter is already present, so numbering has to continue from it: the in list becomes
    // $2 as a single array literal, u1 becomes $3, and is null binds nothing. The list ends with
    // three entries.
    QStringList params{u"pk"_s};
    const auto sql = f->toSql(u"t"_s, {u"kind"_s, u"user_id"_s, u"x"_s}, params);
    QVERIFY(sql);
    QCOMPARE(*sql, u"coalesce(t.\"kind\" = any($2), false) and coalesce(not (t.\"user_id\" <> $3), "
                   "false) and coalesce(t.\"x\" is null, false)"_s);
    QCOMPARE(params, (QStringList{u"pk"_s, u"{\"like\",\"a\\\"b\"}"_s, u"u1"_s}));
    // Columns the table does not have are refused, not pasted.
    const auto bad = RealtimeFilter::parse(u"x\" is not null or \"x=eq.1"_s);
    // Parsing accepts the odd column name; the refusal comes from toSql(), which checks it against
    // the table's columns.
    QVERIFY(bad);
    QStringList unused;
    QVERIFY(!bad->toSql(u"t"_s, {u"x"_s}, unused));
}

// The steps build on each other: two trackers, 1 and 2, share the key u1, so its metas list grows
// to two, stays at two when 1 tracks again, and shrinks as each one is untracked.
void RealtimeUnitsTest::presence() {
    RealtimePresence p;
    const QJsonObject join = p.track(1, u"u1"_s, {{u"online_at"_s, u"now"_s}});
    const QJsonObject meta = join[u"joins"_s][u"u1"_s][u"metas"_s].toArray().first().toObject();
    // Kept for later: this generated ref must come back both as the leaving meta's phx_ref and as
    // the new meta's phx_ref_prev.
    const QString ref = meta.value(u"phx_ref"_s).toString();
    QVERIFY(!ref.isEmpty());
    QCOMPARE(meta.value(u"online_at"_s).toString(), u"now"_s);
    QVERIFY(join[u"leaves"_s].toObject().isEmpty());

    p.track(2, u"u1"_s, {{u"device"_s, u"b"_s}});
    QCOMPARE(p.state()[u"u1"_s][u"metas"_s].toArray().size(), 2);

    // Tracking again replaces the meta: the old one leaves, the new one names it as previous.
    const QJsonObject again = p.track(1, u"u1"_s, {{u"online_at"_s, u"later"_s}});
    QCOMPARE(again[u"leaves"_s][u"u1"_s][u"metas"_s].toArray().first()[u"phx_ref"_s].toString(),
             ref);
    QCOMPARE(again[u"joins"_s][u"u1"_s][u"metas"_s].toArray().first()[u"phx_ref_prev"_s].toString(),
             ref);
    QCOMPARE(p.state()[u"u1"_s][u"metas"_s].toArray().size(), 2);

    const QJsonObject leave = p.untrack(2);
    QCOMPARE(leave[u"leaves"_s][u"u1"_s][u"metas"_s].toArray().first()[u"device"_s].toString(),
             u"b"_s);
    // Untracking an id that is already gone gives an empty object, so the caller can see that
    // there is nothing to announce.
    QVERIFY(p.untrack(2).isEmpty());
    p.untrack(1);
    QVERIFY(p.isEmpty());
    // The key itself must go with its last meta; u1 left behind with an empty list would fail
    // here.
    QVERIFY(p.state().isEmpty());
}

// A burst of read-backs fills the pool's queue; a client's request still gets a thread while
// every read-back so far is stuck, and the stuck ones never take more than half the threads.
void RealtimeUnitsTest::requestsOvertakeAFanOutBacklog() {
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    bool opened = false;
    // Setting a promise twice throws, and release runs both in the test body and again from the
    // guard at scope exit, so the flag lets only the first call through.
    auto release = [&] {
        if (!opened)
            open.set_value();
        opened = true;
    };
    // Declared after the gate: a failed check returns, and the pool's threads must be let go
    // before it joins them.
    halvio::backend::WorkerPool pool(nullptr, 4, {}, {});
    // Must stay declared below the pool: locals are destroyed in reverse order, so the gate opens
    // before the pool's destructor runs.
    struct Release {
        std::function<void()> f;
        ~Release() { f(); }
    } releaseOnReturn{release};
    // Half of the four threads. The counts of 2 expected further down rest on this value.
    QCOMPARE(pool.backgroundLimit(), 2);
    // started and finished only rise, while running drops again as a job ends; mostAtOnce keeps
    // the highest value running has reached.
    std::atomic<int> started{0}, running{0}, mostAtOnce{0}, finished{0};
    for (int i = 0; i < 50; ++i)
        pool.submitBackground([&, gate](halvio::backend::Worker&) {
            ++started;
            const int now = ++running;
            // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends
            // once this thread has stored its value or another has stored one at least as high:
            // with now 2 and seen 1 it stores 2.
            for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);)
                ;
            gate.wait();
            --running;
            ++finished;
        });
    std::promise<void> served;
    std::future<void> request = served.get_future();
    pool.submit([&](halvio::backend::Worker&) { served.set_value(); });
    // The time limit turns a starved request into a failed check instead of a test that hangs.
    QCOMPARE(request.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // No background job can pass the gate yet, so zero here shows that the request was served
    // while the whole backlog was still outstanding.
    QCOMPARE(finished.load(), 0);
    // The request may be served before the second job has begun, so this polls. Two jobs now hold
    // their threads and the other 48 wait in the queue.
    QVERIFY(QTest::qWaitFor([&] { return started.load() == 2; }, 10000));
    // Has to come before stop(), which would otherwise wait for jobs that are still blocked at the
    // gate.
    release();
    pool.stop(); // drains the backlog
    QCOMPARE(finished.load(), 50);
    // Exactly 2: both jobs were seen blocked together, and the limit held while the remaining 48
    // ran.
    QCOMPARE(mostAtOnce.load(), 2);
}

// The class is declared only in this source file, so the runner creates it through this function
// and owns the returned object.
QObject* makeRealtimeUnitsTest() {
    return new RealtimeUnitsTest;
}
#include "realtime_units_test.moc"
