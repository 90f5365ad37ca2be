/*
 * Drives a realtime WebSocket endpoint and the REST endpoints beside it, and checks what the
 * subscribed sockets hear. A typical test opens a socket, joins a topic with a configuration,
 * writes a row or sends a message, and waits for the resulting event. The HTTP client and two
 * signed-in accounts are set up once and shared, while sockets last as long as their test. Order
 * matters: a join is answered before the change it should hear, and an expected event is taken
 * before the step that causes the next. Silence is checked by a short wait that must return empty.
 */
#include "tests/backend/realtime/realtime_test_socket.h"
#include "tests/backend/storage/backend_test_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Socket = RealtimeTestSocket;

// Builds one postgres_changes binding for a join. The schema is fixed to public, so
// change("INSERT", "room=eq.2") asks for inserts into public.rt_notes whose room is 2.
QJsonObject change(const QString& event, const QString& filter = {},
                   const QString& table = u"rt_notes"_s) {
    QJsonObject o{{u"event"_s, event}, {u"schema"_s, u"public"_s}, {u"table"_s, table}};
    if (!filter.isEmpty())
        o.insert(u"filter"_s, filter);
    return o;
}

} // namespace

// /realtime/v1 against the fixture's backend, framed as the official client frames it.
class RealtimeApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void joinHeartbeatLeave_data();
    void joinHeartbeatLeave();
    void postgresChangesFollowPolicies();
    void sharedRowReachesEachReaderAsItsOwnRead_data();
    void sharedRowReachesEachReaderAsItsOwnRead();
    void oldRecords_data();
    void oldRecords();
    void largeRowsArrive();
    void tokenUpdates();
    void broadcastSelfAndAck();
    void presenceStateAndDiff();

private:
    BackendTestClient::Reply insertNote(const BackendTestClient::User& u, int room,
                                        const QString& body);
    BackendTestClient m_client;
    BackendTestClient::User m_alice, m_bob;
};

// Qt Test runs this slot before the others and skips them if it fails, so the tests can use the
// client and both tokens without checking them again.
void RealtimeApiTest::initTestCase() {
    QVERIFY2(m_client.valid(), "no backend fixture");
    m_alice = m_client.newUser();
    m_bob = m_client.newUser();
    QVERIFY(!m_alice.token.isEmpty() && !m_bob.token.isEmpty());
}

// Sends the insert with the given user's token, so it runs with that user's rights. Prefer:
// return=representation makes the reply carry the stored row in an array, where callers find the
// generated id. Nothing is asserted here; callers compare the status with 201.
BackendTestClient::Reply RealtimeApiTest::insertNote(const BackendTestClient::User& u, int room,
                                                     const QString& body) {
    return m_client.send("POST", u"/rest/v1/rt_notes"_s,
                         QJsonDocument(QJsonObject{{u"room"_s, room}, {u"body"_s, body}})
                             .toJson(QJsonDocument::Compact),
                         u.token,
                         {{"Content-Type", "application/json"},
                          {"Content-Profile", "public"},
                          {"Prefer", "return=representation"}});
}

void RealtimeApiTest::joinHeartbeatLeave_data() {
    QTest::addColumn<QString>("vsn");
    QTest::newRow("objects") << u"1.0.0"_s;
    QTest::newRow("arrays") << u"2.0.0"_s;
}

void RealtimeApiTest::joinHeartbeatLeave() {
    QFETCH(QString, vsn);
    Socket s(m_client.backend(), vsn);
    QVERIFY(s.waitOpen());
    const QString topic = u"realtime:room:"_s + vsn;
    const QJsonArray changes{change(u"INSERT"_s, u"room=eq.1"_s), change(u"*"_s)};
    const QJsonObject reply =
        s.join(topic, Socket::config(false, false, {}, changes), m_alice.token);
    QCOMPARE(reply[u"payload"_s][u"status"_s].toString(), u"ok"_s);
    QCOMPARE(reply[u"join_ref"_s].toString(), s.joinRef(topic));
    // The bindings come back in order, as sent, each with a numeric id.
    const QJsonArray echoed = reply[u"payload"_s][u"response"_s][u"postgres_changes"_s].toArray();
    QCOMPARE(echoed.size(), 2);
    QCOMPARE(echoed[0][u"filter"_s].toString(), u"room=eq.1"_s);
    QCOMPARE(echoed[1][u"event"_s].toString(), u"*"_s);
    QVERIFY(echoed[0][u"id"_s].isDouble());
    // Distinct ids are what let a change say which of a channel's bindings it matched.
    QVERIFY(echoed[0][u"id"_s] != echoed[1][u"id"_s]);
    // The join reply is not the last word: a system event with its own status follows on the same
    // topic.
    QCOMPARE(s.waitEvent(topic, u"system"_s)[u"payload"_s][u"status"_s].toString(), u"ok"_s);

    const QString hb = s.push(u"phoenix"_s, u"heartbeat"_s, {});
    QCOMPARE(s.waitReply(hb)[u"payload"_s][u"status"_s].toString(), u"ok"_s);

    // Pushes on a topic that was never joined are refused.
    const QString stray = s.push(u"realtime:other"_s, u"broadcast"_s,
                                 {{u"type"_s, u"broadcast"_s}, {u"event"_s, u"x"_s}});
    QCOMPARE(s.waitReply(stray)[u"payload"_s][u"status"_s].toString(), u"error"_s);

    // Leaving gives two messages: a reply to the push's own ref, and a phx_close whose ref is that
    // of the original join, not of the leave.
    const QString leave = s.push(topic, u"phx_leave"_s, {}, s.joinRef(topic));
    QCOMPARE(s.waitReply(leave)[u"payload"_s][u"status"_s].toString(), u"ok"_s);
    QCOMPARE(s.waitEvent(topic, u"phx_close"_s)[u"ref"_s].toString(), s.joinRef(topic));

    // A bad filter or a forged token fails the join instead of subscribing silently.
    const QJsonObject bad = s.join(
        u"realtime:bad"_s, Socket::config(false, false, {}, {change(u"*"_s, u"room=like.1"_s)}));
    // The join carries no token, but tokenUpdates expects such a join on rt_notes to be accepted,
    // so the refusal comes from the filter.
    QCOMPARE(bad[u"payload"_s][u"status"_s].toString(), u"error"_s);
    // The last three characters are overwritten with abc, which leaves the header and claims as
    // issued and touches only the signature.
    const QJsonObject forged =
        s.join(u"realtime:forged"_s, Socket::config(), m_alice.token.chopped(3) + u"abc"_s);
    QCOMPARE(forged[u"payload"_s][u"status"_s].toString(), u"error"_s);
}

// Both users listen on the same topic, but each socket joins with its own token, so a row written
// by one reaches the other only if the policies let that user read it. Bob's socket is examined
// last, after all of Alice's changes.
void RealtimeApiTest::postgresChangesFollowPolicies() {
    Socket alice(m_client.backend(), u"2.0.0"_s), bob(m_client.backend(), u"2.0.0"_s);
    QVERIFY(alice.waitOpen() && bob.waitOpen());
    const QString topic = u"realtime:notes"_s;
    const QJsonObject aliceJoin = alice.join(
        topic,
        Socket::config(false, false, {}, {change(u"*"_s), change(u"INSERT"_s, u"room=eq.2"_s)}),
        m_alice.token);
    // Kept in request order: ids[0] belongs to the unfiltered binding and ids[1] to the INSERT
    // binding on room 2.
    const QJsonArray ids = aliceJoin[u"payload"_s][u"response"_s][u"postgres_changes"_s].toArray();
    QCOMPARE(ids.size(), 2);
    QCOMPARE(bob.join(topic, Socket::config(false, false, {}, {change(u"*"_s)}),
                      m_bob.token)[u"payload"_s][u"status"_s]
                 .toString(),
             u"ok"_s);

    const auto inserted = insertNote(m_alice, 1, u"secret"_s);
    QCOMPARE(inserted.status, 201);
    const QString id = QString::number(inserted.json().array().first()[u"id"_s].toInteger());

    QJsonObject got = alice.waitEvent(topic, u"postgres_changes"_s);
    QJsonObject data = got[u"payload"_s][u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"INSERT"_s);
    QCOMPARE(data[u"table"_s].toString(), u"rt_notes"_s);
    QCOMPARE(data[u"record"_s][u"body"_s].toString(), u"secret"_s);
    QVERIFY(!data[u"commit_timestamp"_s].toString().isEmpty());
    QVERIFY(!data[u"columns"_s].toArray().isEmpty());
    // Only the unfiltered binding matches a room-1 row.
    QCOMPARE(got[u"payload"_s][u"ids"_s].toArray(), QJsonArray{ids[0][u"id"_s]});

    QVERIFY(insertNote(m_alice, 2, u"room two"_s).status == 201);
    got = alice.waitEvent(topic, u"postgres_changes"_s);
    // One change gives one message however many bindings match: the room-2 insert passes both, so
    // ids has two entries instead of the event coming twice.
    QCOMPARE(got[u"payload"_s][u"ids"_s].toArray().size(), 2);

    auto r = m_client.send("PATCH", u"/rest/v1/rt_notes?id=eq."_s + id, R"({"body":"edited"})",
                           m_alice.token, {{"Content-Type", "application/json"}});
    QCOMPARE(r.status, 204);
    data = alice.waitEvent(topic, u"postgres_changes"_s)[u"payload"_s][u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"UPDATE"_s);
    QCOMPARE(data[u"record"_s][u"body"_s].toString(), u"edited"_s);
    QCOMPARE(data[u"old_record"_s].toObject().keys(), QStringList{u"id"_s});

    r = m_client.send("DELETE", u"/rest/v1/rt_notes?id=eq."_s + id, {}, m_alice.token,
                      {{"Content-Type", "application/json"}});
    QCOMPARE(r.status, 204);
    data = alice.waitEvent(topic, u"postgres_changes"_s)[u"payload"_s][u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"DELETE"_s);
    QVERIFY(data[u"record"_s].isNull());
    // Comparing the whole object, not only the id, makes the test fail if another column of the
    // deleted row were to be sent.
    QCOMPARE(data[u"old_record"_s].toObject(),
             (QJsonObject{{u"id"_s, QJsonValue(id.toLongLong())}}));

    // Bob's own row reaches him; none of Alice's insert, update or delete ever did.
    QCOMPARE(insertNote(m_bob, 1, u"bob's"_s).status, 201);
    // This takes the next change Bob's socket has; if one of Alice's had been delivered earlier,
    // the body compared below would be hers.
    data = bob.waitEvent(topic, u"postgres_changes"_s)[u"payload"_s][u"data"_s].toObject();
    QCOMPARE(data[u"record"_s][u"body"_s].toString(), u"bob's"_s);
    QVERIFY(bob.waitEvent(topic, u"postgres_changes"_s, 300).isEmpty());
}

void RealtimeApiTest::sharedRowReachesEachReaderAsItsOwnRead_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("oneFails");
    // The reads evaluated in one pass, a non-reader between readers who each get the row whole.
    QTest::newRow("every read answers") << u"rt_one_pass"_s << false;
    // A policy whose subquery is evaluated once per statement: each reader still asks as itself.
    QTest::newRow("policy asks once per statement") << u"rt_init_plan"_s << false;
    // Each reader's whole claims, as its token has them.
    QTest::newRow("policy reads the claims") << u"rt_claims_read"_s << false;
    // What the pass is handed for all the readers is out of a policy's reach.
    QTest::newRow("policy looks for the others' claims") << u"rt_entries_hidden"_s << false;
    // The pass ends at the failing read (or at a setting one read left for the next); each
    // group is then read on its own.
    QTest::newRow("one reader's policy fails") << u"rt_shared"_s << true;
}

void RealtimeApiTest::sharedRowReachesEachReaderAsItsOwnRead() {
    // Users with the same bindings, so their reads of a change are evaluated together: a
    // reader sees the row, a non-reader does not, and a reader whose policy fails on it gets
    // nothing without ending the others' reads.
    QFETCH(QString, table);
    QFETCH(bool, oneFails);
    // The order matters: the failing user and the outsider stand between users who must be served,
    // so a pass that stopped at either would show up as a missing event for a later one.
    const BackendTestClient::User reader = m_client.newUser(), failing = m_client.newUser(),
                                  other = m_client.newUser(), outsider = m_client.newUser(),
                                  last = m_client.newUser();
    // Position in this list is the index used from here on, in sockets, ids and readers: 0 reader,
    // 1 failing, 2 other, 3 outsider, 4 last.
    const QList<const BackendTestClient::User*> users{&reader, &failing, &other, &outsider, &last};
    const QString topic = u"realtime:"_s + table;
    std::vector<std::unique_ptr<Socket>> sockets;
    QList<QJsonArray> ids;
    for (const auto* u : users) {
        sockets.push_back(std::make_unique<Socket>(m_client.backend(), u"2.0.0"_s));
        QVERIFY(sockets.back()->waitOpen());
        const QJsonObject joined = sockets.back()->join(
            topic,
            Socket::config(false, false, {},
                           {change(u"*"_s, {}, table),
                            change(u"INSERT"_s, u"body=in.(hello,other)"_s, table),
                            change(u"INSERT"_s, u"id=lt.0"_s, table)}),
            u->token);
        ids << joined[u"payload"_s][u"response"_s][u"postgres_changes"_s].toArray();
        // A refused join would give no bindings; checking the count here keeps the ids[i][0] and
        // ids[i][1] lookups below valid.
        QCOMPARE(ids.back().size(), 3);
        // Each user's system event is awaited before the next one joins, so all five subscriptions
        // stand when the row is written.
        QCOMPARE(
            sockets.back()->waitEvent(topic, u"system"_s)[u"payload"_s][u"status"_s].toString(),
            u"ok"_s);
    }
    const auto uuids = [](const QList<const BackendTestClient::User*>& list) {
        QJsonArray out;
        for (const auto* u : list)
            out.append(u->id);
        return out;
    };
    // The row itself says who reads it. The outsider is missing from readers; the failing user is
    // listed there even when fails_for names it too, so its silence comes from the failing policy
    // and not from lacking access. With oneFails false, fails_for is an empty array and that user
    // counts as an ordinary reader.
    const auto inserted = m_client.send(
        "POST", u"/rest/v1/"_s + table,
        QJsonDocument(QJsonObject{{u"readers"_s, uuids({&reader, &failing, &other, &last})},
                                  {u"fails_for"_s, oneFails ? uuids({&failing}) : QJsonArray()},
                                  {u"body"_s, u"hello"_s}})
            .toJson(QJsonDocument::Compact),
        reader.token, {{"Content-Type", "application/json"}, {"Prefer", "return=representation"}});
    QCOMPARE(inserted.status, 201);
    const qint64 id = inserted.json().array().first()[u"id"_s].toInteger();
    const QList<qsizetype> readers =
        oneFails ? QList<qsizetype>{0, 2, 4} : QList<qsizetype>{0, 1, 2, 4};
    for (const qsizetype i : readers) {
        const QJsonObject got = sockets[size_t(i)]->waitEvent(topic, u"postgres_changes"_s);
        QCOMPARE(got[u"payload"_s][u"data"_s][u"record"_s][u"id"_s].toInteger(), id);
        QCOMPARE(got[u"payload"_s][u"data"_s][u"record"_s][u"body"_s].toString(), u"hello"_s);
        // The unfiltered binding and the list it is in; not the one no row passes.
        QCOMPARE(got[u"payload"_s][u"ids"_s].toArray(),
                 (QJsonArray{ids[i][0][u"id"_s], ids[i][1][u"id"_s]}));
    }
    // The silent users are checked after the others have received the change, so the short wait
    // starts once the delivery is known to have happened.
    if (oneFails)
        QVERIFY(sockets[1]->waitEvent(topic, u"postgres_changes"_s, 300).isEmpty());
    QVERIFY(sockets[3]->waitEvent(topic, u"postgres_changes"_s, 300).isEmpty());
}

void RealtimeApiTest::oldRecords_data() {
    QTest::addColumn<QString>("table");
    // QJsonObject::keys returns names in sorted order, so these lists must be sorted as well:
    // body, id, mood.
    QTest::addColumn<QStringList>("oldKeys"); // of the update's and the delete's old record

    QTest::newRow("replica identity full, no row security")
        << u"rt_full_open"_s << QStringList{u"body"_s, u"id"_s, u"mood"_s};
    QTest::newRow("default replica identity") << u"rt_keyed_open"_s << QStringList{u"id"_s};
    QTest::newRow("replica identity full under row security")
        << u"rt_full_private"_s << QStringList{u"id"_s};
}

// Follows one row through insert, update and delete, awaiting the event of each request before
// sending the next. The old record's key set is compared as a whole, so an extra column fails as
// surely as a missing one.
void RealtimeApiTest::oldRecords() {
    QFETCH(QString, table);
    QFETCH(QStringList, oldKeys);
    Socket s(m_client.backend(), u"2.0.0"_s);
    QVERIFY(s.waitOpen());
    const QString topic = u"realtime:old:"_s + table;
    QCOMPARE(s.join(topic, Socket::config(false, false, {}, {change(u"*"_s, {}, table)}),
                    m_alice.token)[u"payload"_s][u"status"_s]
                 .toString(),
             u"ok"_s);
    QCOMPARE(s.waitEvent(topic, u"system"_s)[u"payload"_s][u"status"_s].toString(), u"ok"_s);
    const QString path = u"/rest/v1/"_s + table;
    const auto inserted =
        m_client.send("POST", path, R"({"body":"first","mood":"calm"})", m_alice.token,
                      {{"Content-Type", "application/json"}, {"Prefer", "return=representation"}});
    QCOMPARE(inserted.status, 201);
    const qint64 id = inserted.json().array().first()[u"id"_s].toInteger();
    // Takes the insert event off first; otherwise the wait after the PATCH would meet INSERT where
    // UPDATE is expected.
    QCOMPARE(
        s.waitEvent(topic, u"postgres_changes"_s)[u"payload"_s][u"data"_s][u"type"_s].toString(),
        u"INSERT"_s);
    const QString byId = path + u"?id=eq."_s + QString::number(id);
    QCOMPARE(m_client
                 .send("PATCH", byId, R"({"body":"second"})", m_alice.token,
                       {{"Content-Type", "application/json"}})
                 .status,
             204);
    QJsonObject data =
        s.waitEvent(topic, u"postgres_changes"_s)[u"payload"_s][u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"UPDATE"_s);
    QCOMPARE(data[u"record"_s][u"body"_s].toString(), u"second"_s);
    QJsonObject old = data[u"old_record"_s].toObject();
    QStringList keys = old.keys();
    QCOMPARE(keys, oldKeys);
    QCOMPARE(old[u"id"_s].toInteger(), id);
    if (oldKeys.contains(u"body"_s))
        QCOMPARE(old[u"body"_s].toString(), u"first"_s);

    QCOMPARE(
        m_client.send("DELETE", byId, {}, m_alice.token, {{"Content-Type", "application/json"}})
            .status,
        204);
    data = s.waitEvent(topic, u"postgres_changes"_s)[u"payload"_s][u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"DELETE"_s);
    old = data[u"old_record"_s].toObject();
    keys = old.keys();
    QCOMPARE(keys, oldKeys);
    // For the delete the old record is the row as the update left it, so the expected body has
    // moved from first to second.
    if (oldKeys.contains(u"body"_s))
        QCOMPARE(old[u"body"_s].toString(), u"second"_s);
}

void RealtimeApiTest::largeRowsArrive() {
    // Bigger than one notification can carry: the change travels by way of the spill table.
    Socket s(m_client.backend(), u"2.0.0"_s);
    QVERIFY(s.waitOpen());
    const QString topic = u"realtime:large"_s;
    QVERIFY(!s.join(topic, Socket::config(false, false, {}, {change(u"*"_s)}), m_alice.token)
                 .isEmpty());
    // 20000 one-byte characters, where PostgreSQL by default limits a NOTIFY payload to less than
    // 8000 bytes.
    const QString body(20000, u'x');
    const auto inserted = insertNote(m_alice, 1, body);
    QCOMPARE(inserted.status, 201);
    QCOMPARE(
        s.waitEvent(topic, u"postgres_changes"_s)[u"payload"_s][u"data"_s][u"record"_s][u"body"_s]
            .toString(),
        body);
    const QString id = QString::number(inserted.json().array().first()[u"id"_s].toInteger());
    QCOMPARE(m_client
                 .send("DELETE", u"/rest/v1/rt_notes?id=eq."_s + id, {}, m_alice.token,
                       {{"Content-Type", "application/json"}})
                 .status,
             204);
    // Waits for the delete by its type instead of taking the next change, so another
    // postgres_changes message cannot be mistaken for it.
    const QJsonObject gone = s.waitFor([](const QJsonObject& m) {
        return m[u"event"_s] == u"postgres_changes"_s &&
               m[u"payload"_s][u"data"_s][u"type"_s] == u"DELETE"_s;
    });
    QCOMPARE(gone[u"payload"_s][u"data"_s][u"old_record"_s][u"id"_s].toInteger(), id.toLongLong());
}

// One channel goes through three states without rejoining: signed out, then reading as Alice, then
// closed by an unusable token.
void RealtimeApiTest::tokenUpdates() {
    Socket s(m_client.backend(), u"2.0.0"_s);
    QVERIFY(s.waitOpen());
    const QString topic = u"realtime:token"_s;
    // Signed out first: the anonymous role sees none of the private rows.
    QCOMPARE(s.join(topic, Socket::config(false, false, {},
                                          {change(u"INSERT"_s)}))[u"payload"_s][u"status"_s]
                 .toString(),
             u"ok"_s);
    QCOMPARE(insertNote(m_alice, 1, u"before"_s).status, 201);
    QVERIFY(s.waitEvent(topic, u"postgres_changes"_s, 500).isEmpty());

    // The join reference ties the new token to this particular join of the topic. No reply to this
    // push is awaited, which is why the heartbeat below serves as the marker.
    s.push(topic, u"access_token"_s, {{u"access_token"_s, m_alice.token}}, s.joinRef(topic));
    // The socket's messages are handled in order: the heartbeat's reply means the token is in.
    QVERIFY(!s.waitReply(s.push(u"phoenix"_s, u"heartbeat"_s, {})).isEmpty());
    QCOMPARE(insertNote(m_alice, 1, u"after"_s).status, 201);
    QCOMPARE(
        s.waitEvent(topic, u"postgres_changes"_s)[u"payload"_s][u"data"_s][u"record"_s][u"body"_s]
            .toString(),
        u"after"_s);

    // A token that does not verify closes the channel.
    s.push(topic, u"access_token"_s, {{u"access_token"_s, u"not.a.token"_s}}, s.joinRef(topic));
    const QJsonObject error = s.waitFor([&](const QJsonObject& m) {
        return m[u"event"_s] == u"system"_s && m[u"payload"_s][u"status"_s] == u"error"_s;
    });
    QCOMPARE(error[u"topic"_s].toString(), topic);
    QVERIFY(!s.waitEvent(topic, u"phx_close"_s).isEmpty());
}

// The sockets differ in both protocol version and configuration: a speaks 2.0.0 with self-delivery
// and acknowledgement on, b speaks 1.0.0 with neither. A message sent in one framing must
// therefore arrive readable in the other.
void RealtimeApiTest::broadcastSelfAndAck() {
    Socket a(m_client.backend(), u"2.0.0"_s), b(m_client.backend(), u"1.0.0"_s);
    QVERIFY(a.waitOpen() && b.waitOpen());
    const QString topic = u"realtime:room:1"_s;
    QVERIFY(!a.join(topic, Socket::config(true, true)).isEmpty());
    QVERIFY(!b.join(topic, Socket::config()).isEmpty());

    // The kind-3 frame the official client sends: join_ref, ref, topic, event, JSON payload.
    const QByteArray jr = a.joinRef(topic).toUtf8(), ref = "77", t = topic.toUtf8(), ev = "typing",
                     body = R"({"user":"u1"})";
    // The fixed part is seven bytes: the kind, four sizes and two more bytes. For this frame the
    // ref size is 2, the topic size 15 and the event size 6. The fields follow with no separators,
    // so their order has to match that of the sizes; the body has no size of its own and comes
    // last.
    QByteArray frame;
    frame += char(3);
    // Sizes are counted in UTF-8 bytes and each has one byte to fit in, so no field here may
    // exceed 255 bytes.
    frame += char(jr.size());
    frame += char(ref.size());
    frame += char(t.size());
    frame += char(ev.size());
    frame += char(0);
    frame += char(1);
    frame += jr + ref + t + ev + body;
    a.sendBinary(frame);
    // 77 is the ref written into the frame by hand, not one handed back by push.
    QCOMPARE(a.waitReply(u"77"_s)[u"payload"_s][u"status"_s].toString(), u"ok"_s);
    for (Socket* s : {&a, &b}) {
        const QJsonObject m = s->waitEvent(topic, u"broadcast"_s);
        QCOMPARE(m[u"payload"_s][u"event"_s].toString(), u"typing"_s);
        QCOMPARE(m[u"payload"_s][u"payload"_s][u"user"_s].toString(), u"u1"_s);
    }

    // Without self, b does not hear itself; without ack, it gets no reply.
    const QString sent = b.push(topic, u"broadcast"_s,
                                {{u"type"_s, u"broadcast"_s},
                                 {u"event"_s, u"typing"_s},
                                 {u"payload"_s, QJsonObject{{u"user"_s, u"u2"_s}}}},
                                b.joinRef(topic));
    QCOMPARE(a.waitEvent(topic, u"broadcast"_s)[u"payload"_s][u"payload"_s][u"user"_s].toString(),
             u"u2"_s);
    QVERIFY(b.waitEvent(topic, u"broadcast"_s, 300).isEmpty());
    QVERIFY(b.waitReply(sent, 100).isEmpty());

    // The REST endpoint reaches every subscriber.
    const auto r = m_client.send(
        "POST", u"/realtime/v1/api/broadcast"_s,
        R"({"messages":[{"topic":"room:1","event":"ping","payload":{"n":1},"private":false}]})", {},
        {{"Content-Type", "application/json"}});
    // The status only says the request was accepted; delivery is checked on the sockets. The
    // request names room:1, without the realtime: prefix that the sockets use.
    QCOMPARE(r.status, 202);
    for (Socket* s : {&a, &b})
        QCOMPARE(s->waitEvent(topic, u"broadcast"_s)[u"payload"_s][u"event"_s].toString(),
                 u"ping"_s);
    // Here topic and event sit in the path, with the colon of room:1 escaped as %3A, and the
    // request body is the bare payload.
    const auto one = m_client.send("POST", u"/realtime/v1/api/broadcast/room%3A1/events/typing"_s,
                                   R"({"user":"u3"})", {}, {{"Content-Type", "application/json"}});
    QCOMPARE(one.status, 202);
    QCOMPARE(b.waitEvent(topic, u"broadcast"_s)[u"payload"_s][u"payload"_s][u"user"_s].toString(),
             u"u3"_s);
}

void RealtimeApiTest::presenceStateAndDiff() {
    Socket a(m_client.backend(), u"2.0.0"_s), b(m_client.backend(), u"2.0.0"_s);
    QVERIFY(a.waitOpen() && b.waitOpen());
    const QString topic = u"realtime:online-users"_s;
    QVERIFY(!a.join(topic, Socket::config(false, false, u"alice"_s), m_alice.token).isEmpty());
    QVERIFY(a.waitEvent(topic, u"presence_state"_s)[u"payload"_s].toObject().isEmpty());

    const QString track = a.push(topic, u"presence"_s,
                                 {{u"type"_s, u"presence"_s},
                                  {u"event"_s, u"track"_s},
                                  {u"payload"_s, QJsonObject{{u"online_at"_s, u"now"_s}}}},
                                 a.joinRef(topic));
    QCOMPARE(a.waitReply(track)[u"payload"_s][u"status"_s].toString(), u"ok"_s);
    // The tracking socket gets the diff too, which is how the test learns the phx_ref assigned to
    // its entry.
    const QJsonObject joined = a.waitEvent(topic, u"presence_diff"_s)[u"payload"_s].toObject();
    const QJsonObject meta =
        joined[u"joins"_s][u"alice"_s][u"metas"_s].toArray().first().toObject();
    QCOMPARE(meta[u"online_at"_s].toString(), u"now"_s);
    QVERIFY(!meta[u"phx_ref"_s].toString().isEmpty());

    // A later joiner gets the whole state at once.
    QVERIFY(!b.join(topic, Socket::config(false, false, u"bob"_s), m_bob.token).isEmpty());
    const QJsonObject state = b.waitEvent(topic, u"presence_state"_s)[u"payload"_s].toObject();
    QCOMPARE(state[u"alice"_s][u"metas"_s].toArray().first()[u"phx_ref"_s], meta[u"phx_ref"_s]);

    const QString untrack =
        a.push(topic, u"presence"_s, {{u"type"_s, u"presence"_s}, {u"event"_s, u"untrack"_s}},
               a.joinRef(topic));
    QCOMPARE(a.waitReply(untrack)[u"payload"_s][u"status"_s].toString(), u"ok"_s);
    // The leave carries the phx_ref of the tracked entry, so a listener holding several entries
    // under one key knows which to remove.
    QJsonObject left = b.waitEvent(topic, u"presence_diff"_s)[u"payload"_s].toObject();
    QCOMPARE(left[u"leaves"_s][u"alice"_s][u"metas"_s].toArray().first()[u"phx_ref"_s],
             meta[u"phx_ref"_s]);

    // Tracking again, then dropping the socket, leaves for the others.
    a.push(topic, u"presence"_s,
           {{u"type"_s, u"presence"_s}, {u"event"_s, u"track"_s}, {u"payload"_s, QJsonObject()}},
           a.joinRef(topic));
    // Taking this join first matters: the next presence_diff b waits for must be the one caused by
    // the close.
    QVERIFY(!b.waitEvent(topic, u"presence_diff"_s)[u"payload"_s][u"joins"_s][u"alice"_s]
                 .isUndefined());
    // Neither untrack nor phx_leave is sent, so the leave has to come from the server noticing the
    // lost connection.
    a.close();
    left = b.waitEvent(topic, u"presence_diff"_s)[u"payload"_s].toObject();
    QVERIFY(left[u"leaves"_s].toObject().contains(u"alice"_s));
}

// The class is defined in this source file alone, so other code gets an instance through this
// function. The object has no parent, so deleting it falls to the caller.
QObject* makeRealtimeApiTest() {
    return new RealtimeApiTest;
}

#include "realtime_api_test.moc"
