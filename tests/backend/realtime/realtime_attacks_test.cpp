// What a socket holding only the public key, or an account of its own, tries on channels.
#include "backend/server/auth_totp.h"
#include "backend/server/jwt.h"
#include "tests/backend/realtime/realtime_test_socket.h"
#include "tests/backend/storage/backend_test_client.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Acknowledged broadcasts, no self-delivery.
QJsonObject channelConfig(bool isPrivate, const QString& presenceKey = {}) {
    // Arguments in order: no self-delivery, acknowledgements, presence key, no table bindings,
    // private flag. With acknowledgements on, a broadcast gets a reply, so tests can tell a
    // refused message from one that merely reached nobody.
    return RealtimeTestSocket::config(false, true, presenceKey, {}, isPrivate);
}

// The claimed id is written twice, as sender_id beside the payload and as uid inside it. Tests
// pass another user's id here and look at sender_id on arrival, which must be that of the token's
// owner.
QJsonObject ping(const QString& claimedId) {
    return {{u"type"_s, u"broadcast"_s},
            {u"event"_s, u"ping"_s},
            {u"sender_id"_s, claimedId},
            {u"payload"_s, QJsonObject{{u"uid"_s, claimedId}}}};
}

// A missing payload or status reads as an empty string, so an empty reply equals neither ok nor
// error and fails both kinds of check.
QString status(const QJsonObject& reply) {
    return reply[u"payload"_s][u"status"_s].toString();
}

// The fixture server's token secret, for tokens the auth service would never hand out.
QByteArray jwtSecret() {
    // The path leads through two files: backend.json in the fixture directory names data_dir, and
    // settings.json there holds jwt_secret. If either file does not open the result is empty,
    // which the caller has to test before signing.
    QFile config(qEnvironmentVariable("HALVIO_TEST_BACKEND_DIR") + u"/backend.json"_s);
    if (!config.open(QIODevice::ReadOnly))
        return {};
    QFile settings(QJsonDocument::fromJson(config.readAll())[u"data_dir"_s].toString() +
                   u"/settings.json"_s);
    if (!settings.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(settings.readAll())[u"jwt_secret"_s].toString().toUtf8();
}

// Decodes the middle one of the token's three dot-separated parts, which is base64url JSON. The
// signature is not looked at; anything without exactly three parts gives an empty object.
QJsonObject claimsOf(const QString& token) {
    const QList<QByteArray> parts = token.toUtf8().split('.');
    return parts.size() == 3 ? QJsonDocument::fromJson(
                                   QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding))
                                   .object()
                             : QJsonObject{};
}

} // namespace

// Alice, Bob and Eve are shared, so a test that ends a session or fills a quota makes its own
// user. Private rooms come fresh from privateTopic, so membership rows of one case do not affect
// another.
class RealtimeAttacksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void privateTopicJoins_data();
    void privateTopicJoins();
    void privateRoomIsApartFromThePublicOne();
    void restBroadcastToAPrivateTopic_data();
    void restBroadcastToAPrivateTopic();
    void channelEndsWithItsToken_data();
    void channelEndsWithItsToken();
    void presencePingsNeedASignedInUserAndCarryTheVerifiedSender();
    void channelsAndBindingsAreCapped();

private:
    QString privateTopic(const BackendTestClient::User& writer,
                         const BackendTestClient::User& reader);
    BackendTestClient m_client;
    BackendTestClient::User m_alice, m_bob, m_eve;
};

void RealtimeAttacksTest::initTestCase() {
    QVERIFY2(m_client.valid(), "no backend fixture");
    m_alice = m_client.newUser();
    m_bob = m_client.newUser();
    m_eve = m_client.newUser();
    QVERIFY(!m_alice.token.isEmpty() && !m_bob.token.isEmpty() && !m_eve.token.isEmpty());
}

// A new topic where `writer` may send and `reader` may only listen; Eve is no member.
QString RealtimeAttacksTest::privateTopic(const BackendTestClient::User& writer,
                                          const BackendTestClient::User& reader) {
    // Ten hex digits of a random UUID keep topics apart between data rows and between runs against
    // the same backend.
    const QString topic = u"team-"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QJsonArray rows{
        QJsonObject{{u"topic"_s, topic}, {u"user_id"_s, writer.id}, {u"can_write"_s, true}},
        QJsonObject{{u"topic"_s, topic}, {u"user_id"_s, reader.id}, {u"can_write"_s, false}}};
    const auto r =
        m_client.send("POST", u"/rest/v1/rt_channel_members"_s,
                      QJsonDocument(rows).toJson(QJsonDocument::Compact),
                      m_client.backend().serviceKey, {{"Content-Type", "application/json"}});
    // QVERIFY returns from a void function and cannot be used here, so failure is reported as an
    // empty topic, which each caller checks first.
    return r.status == 201 ? topic : QString();
}

void RealtimeAttacksTest::privateTopicJoins_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("expected");
    QTest::newRow("anonymous socket") << u"anon"_s << u"error"_s;
    QTest::newRow("user without a policy") << u"eve"_s << u"error"_s;
    QTest::newRow("member") << u"bob"_s << u"ok"_s;
}

void RealtimeAttacksTest::privateTopicJoins() {
    QFETCH(QString, who);
    QFETCH(QString, expected);
    const QString topic = privateTopic(m_alice, m_bob);
    QVERIFY(!topic.isEmpty());
    RealtimeTestSocket s(m_client.backend(), u"2.0.0"_s);
    QVERIFY(s.waitOpen());
    const QString token = who == u"eve"_s ? m_eve.token : who == u"bob"_s ? m_bob.token : QString();
    QCOMPARE(status(s.join(u"realtime:"_s + topic, channelConfig(true, u"k"_s), token)), expected);
}

// Three sockets join one topic string, Alice and Bob privately and Eve publicly, and each of them
// then sends something. A check for silence comes after the message was seen by another socket or
// its push was answered, so the short wait starts when the server has already handled it.
void RealtimeAttacksTest::privateRoomIsApartFromThePublicOne() {
    const QString topic = privateTopic(m_alice, m_bob);
    QVERIFY(!topic.isEmpty());
    const QString full = u"realtime:"_s + topic;
    RealtimeTestSocket alice(m_client.backend(), u"2.0.0"_s), bob(m_client.backend(), u"1.0.0"_s),
        eve(m_client.backend(), u"2.0.0"_s);
    QVERIFY(alice.waitOpen() && bob.waitOpen() && eve.waitOpen());
    QCOMPARE(status(alice.join(full, channelConfig(true, u"alice"_s), m_alice.token)), u"ok"_s);
    QCOMPARE(status(bob.join(full, channelConfig(true, u"bob"_s), m_bob.token)), u"ok"_s);
    // Eve takes the same topic as a public channel.
    QCOMPARE(status(eve.join(full, channelConfig(false, u"eve"_s), m_eve.token)), u"ok"_s);
    QVERIFY(eve.waitEvent(full, u"presence_state"_s)[u"payload"_s].toObject().isEmpty());

    // Presence tracked in the private room stays there.
    const QString track = alice.push(full, u"presence"_s,
                                     {{u"type"_s, u"presence"_s},
                                      {u"event"_s, u"track"_s},
                                      {u"payload"_s, QJsonObject{{u"at"_s, 1}}}},
                                     alice.joinRef(full));
    QCOMPARE(status(alice.waitReply(track)), u"ok"_s);
    QVERIFY(!bob.waitEvent(full, u"presence_diff"_s).isEmpty());
    QVERIFY(eve.waitEvent(full, u"presence_diff"_s, 300).isEmpty());

    // A private broadcast reaches members only, stamped with its real sender.
    const QString sent = alice.push(full, u"broadcast"_s, ping(m_bob.id), alice.joinRef(full));
    QCOMPARE(status(alice.waitReply(sent)), u"ok"_s);
    const QJsonObject got = bob.waitEvent(full, u"broadcast"_s);
    // Alice sent the ping with Bob's id, yet Bob must read hers: the claimed sender_id gives way
    // to the one her token proves.
    QCOMPARE(got[u"payload"_s][u"sender_id"_s].toString(), m_alice.id);
    QVERIFY(eve.waitEvent(full, u"broadcast"_s, 300).isEmpty());

    // What Eve sends publicly never enters the private room.
    const QString injected = eve.push(full, u"broadcast"_s, ping(m_alice.id), eve.joinRef(full));
    QCOMPARE(status(eve.waitReply(injected)), u"ok"_s);
    QVERIFY(bob.waitEvent(full, u"broadcast"_s, 300).isEmpty());

    // A member who may only read cannot send.
    const QString readOnly = bob.push(full, u"broadcast"_s, ping(m_bob.id), bob.joinRef(full));
    QCOMPARE(status(bob.waitReply(readOnly)), u"error"_s);
    QVERIFY(alice.waitEvent(full, u"broadcast"_s, 300).isEmpty());
}

void RealtimeAttacksTest::restBroadcastToAPrivateTopic_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("expected");
    QTest::newRow("public key only") << u"anon"_s << 403;
    QTest::newRow("user without a policy") << u"eve"_s << 403;
    QTest::newRow("reader") << u"bob"_s << 403;
    QTest::newRow("writer") << u"alice"_s << 202;
}

void RealtimeAttacksTest::restBroadcastToAPrivateTopic() {
    QFETCH(QString, who);
    QFETCH(int, expected);
    const QString topic = privateTopic(m_alice, m_bob);
    QVERIFY(!topic.isEmpty());
    const QString full = u"realtime:"_s + topic;
    RealtimeTestSocket bob(m_client.backend(), u"2.0.0"_s);
    QVERIFY(bob.waitOpen());
    QCOMPARE(status(bob.join(full, channelConfig(true), m_bob.token)), u"ok"_s);
    const QString token = who == u"eve"_s     ? m_eve.token
                          : who == u"bob"_s   ? m_bob.token
                          : who == u"alice"_s ? m_alice.token
                                              : QString();
    const QJsonObject message{{u"topic"_s, topic},
                              {u"event"_s, u"note"_s},
                              {u"payload"_s, QJsonObject{{u"n"_s, 1}}},
                              {u"private"_s, true}};
    const auto r =
        m_client.sendJson("POST", u"/realtime/v1/api/broadcast"_s,
                          QJsonDocument(QJsonObject{{u"messages"_s, QJsonArray{message}}}), token);
    QCOMPARE(r.status, expected);
    // A delivery that is expected gets up to 5000, one that must not happen only 300, since that
    // wait has to run out in full. The next check then demands an event exactly when the status is
    // 202.
    const QJsonObject got = bob.waitEvent(full, u"broadcast"_s, expected == 202 ? 5000 : 300);
    QCOMPARE(got.isEmpty(), expected != 202);
    // The message posted above has no sender_id, so the value found here was added by the server
    // from the writer's token.
    if (!got.isEmpty())
        QCOMPARE(got[u"payload"_s][u"sender_id"_s].toString(), m_alice.id);
}

void RealtimeAttacksTest::channelEndsWithItsToken_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("token expires") << u"expiry"_s;
    QTest::newRow("global sign-out") << u"sign-out"_s;
    // The token was the account's whole proof; now its second factor is asked for.
    QTest::newRow("a second factor verified") << u"second factor"_s;
}

void RealtimeAttacksTest::channelEndsWithItsToken() {
    QFETCH(QString, end);
    const bool signOut = end == u"sign-out"_s;
    // A fresh account per row, since a global sign-out or a second factor would otherwise spoil a
    // shared user's token for the other tests.
    const BackendTestClient::User user = m_client.newUser();
    QString token = user.token;
    if (end == u"expiry"_s) {
        const QByteArray secret = jwtSecret();
        QVERIFY(!secret.isEmpty());
        // The claims of the real token are kept and only exp is replaced, so the early expiry is
        // the one thing that sets this token apart. Signing with the server's own secret makes it
        // verify.
        QJsonObject claims = claimsOf(user.token);
        // Long enough for the join to land before it on a loaded machine, where the join
        // itself can take a few seconds.
        claims.insert(u"exp"_s, QDateTime::currentSecsSinceEpoch() + 6);
        token = QString::fromLatin1(halvio::backend::Jwt(secret).sign(claims));
    }
    RealtimeTestSocket s(m_client.backend(), u"2.0.0"_s);
    QVERIFY(s.waitOpen());
    const QString topic = u"realtime:ends-"_s + user.id;
    QCOMPARE(status(s.join(topic, channelConfig(false), token)), u"ok"_s);
    if (signOut)
        QCOMPARE(m_client.send("POST", u"/auth/v1/logout?scope=global"_s, {}, user.token).status,
                 204);
    if (end == u"second factor"_s) {
        // The factor takes three requests in order: enrolling returns its id and secret, the
        // challenge returns an id, and verify takes that id with a current code. The channel stays
        // joined on the same token meanwhile.
        const auto enrolled = m_client.sendJson(
            "POST", u"/auth/v1/factors"_s,
            QJsonDocument(QJsonObject{{u"factor_type"_s, u"totp"_s}}), user.token);
        QCOMPARE(enrolled.status, 200);
        const QString factor = enrolled.json()[u"id"_s].toString();
        const QString challenge =
            m_client
                .sendJson("POST", u"/auth/v1/factors/"_s + factor + u"/challenge"_s,
                          QJsonDocument(QJsonObject{}), user.token)
                .json()[u"id"_s]
                .toString();
        // The second argument is the number of whole time steps since the epoch, by integer
        // division: with a step of 30, second 95 would fall in step 3. The secret comes from the
        // enrolment reply.
        const QString code = halvio::backend::AuthTotp::code(
            enrolled.json()[u"totp"_s][u"secret"_s].toString(),
            QDateTime::currentSecsSinceEpoch() / halvio::backend::AuthTotp::stepSeconds);
        QCOMPARE(m_client
                     .sendJson("POST", u"/auth/v1/factors/"_s + factor + u"/verify"_s,
                               QJsonDocument(
                                   QJsonObject{{u"challenge_id"_s, challenge}, {u"code"_s, code}}),
                               user.token)
                     .status,
                 200);
    }
    // One wait serves the three endings. The expiry row needs the longest, as its token may still
    // have several seconds to run, so 20000 leaves room for a slow machine.
    const QJsonObject error = s.waitFor(
        [&](const QJsonObject& m) {
            return m[u"topic"_s] == topic && m[u"event"_s] == u"system"_s &&
                   m[u"payload"_s][u"status"_s] == u"error"_s;
        },
        20000);
    QVERIFY2(!error.isEmpty(), "the channel outlived its token");
    QVERIFY(!s.waitEvent(topic, u"phx_close"_s).isEmpty());
    // Nothing reaches it afterwards.
    const auto r =
        m_client.send("POST", u"/realtime/v1/api/broadcast/"_s + topic.mid(9) + u"/events/after"_s,
                      "{}", {}, {{"Content-Type", "application/json"}});
    // The post is accepted although the channel is closed, so only the wait below can show that
    // nothing arrives. topic.mid(9) cut off the nine characters of realtime: and left ends- with
    // the user id.
    QCOMPARE(r.status, 202);
    QVERIFY(s.waitEvent(topic, u"broadcast"_s, 300).isEmpty());
}

void RealtimeAttacksTest::presencePingsNeedASignedInUserAndCarryTheVerifiedSender() {
    const QString topic = u"realtime:presence"_s;
    RealtimeTestSocket anon(m_client.backend(), u"2.0.0"_s), alice(m_client.backend(), u"2.0.0"_s),
        eve(m_client.backend(), u"2.0.0"_s);
    QVERIFY(anon.waitOpen() && alice.waitOpen() && eve.waitOpen());
    QCOMPARE(status(anon.join(topic, channelConfig(true))), u"error"_s);
    // The public room of the same name hears none of the pings.
    QCOMPARE(status(anon.join(topic, channelConfig(false))), u"ok"_s);
    QCOMPARE(status(alice.join(topic, channelConfig(true), m_alice.token)), u"ok"_s);
    // Eve needs no membership row for this topic, unlike the rooms privateTopic makes: being
    // signed in is enough.
    QCOMPARE(status(eve.join(topic, channelConfig(true), m_eve.token)), u"ok"_s);

    // Eve pings as Alice: the ping arrives as Eve's.
    const QString forged = eve.push(topic, u"broadcast"_s, ping(m_alice.id), eve.joinRef(topic));
    QCOMPARE(status(eve.waitReply(forged)), u"ok"_s);
    // Matching on Eve's id makes the wait itself the check: a ping that arrived under Alice's
    // claimed id would be passed over and leave got empty.
    const QJsonObject got = alice.waitFor([&](const QJsonObject& m) {
        return m[u"topic"_s] == topic && m[u"event"_s] == u"broadcast"_s &&
               m[u"payload"_s][u"sender_id"_s] == m_eve.id;
    });
    QVERIFY(!got.isEmpty());
    QVERIFY(anon.waitEvent(topic, u"broadcast"_s, 300).isEmpty());
}

// Every change is read back for each subscriber, so one socket or one user holding thousands of
// subscriptions slowed everyone's delivery: a socket holds 100 channels, a user 200 over all
// sockets, a channel 20 bindings; a refused join gets the platform's error.
void RealtimeAttacksTest::channelsAndBindingsAreCapped() {
    const BackendTestClient::User hoarder = m_client.newUser();
    QVERIFY(!hoarder.token.isEmpty());
    const QString base = u"realtime:cap-"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QJsonArray oneBinding{
        QJsonObject{{u"event"_s, u"*"_s}, {u"schema"_s, u"public"_s}, {u"table"_s, u"posts"_s}}};
    const QJsonObject config = RealtimeTestSocket::config(false, false, {}, oneBinding);
    // Joins topics named from base, tag and number, and returns how many succeeded before the
    // first refusal, or count if none was refused. Distinct tags keep the calls from rejoining
    // each other's topics.
    const auto fill = [&](RealtimeTestSocket& s, const QString& tag, int count) {
        for (int i = 0; i < count; ++i)
            if (status(s.join(base + tag + QString::number(i), config, hoarder.token)) != u"ok")
                return i;
        return count;
    };
    RealtimeTestSocket first(m_client.backend(), u"2.0.0"_s),
        second(m_client.backend(), u"2.0.0"_s), third(m_client.backend(), u"1.0.0"_s);
    QVERIFY(first.waitOpen() && second.waitOpen() && third.waitOpen());
    QCOMPARE(fill(first, u"-a"_s, 100), 100);
    const QJsonObject refused = first.join(base + u"-a-over"_s, config, hoarder.token);
    QCOMPARE(status(refused), u"error"_s);
    QVERIFY(refused[u"payload"_s][u"response"_s][u"reason"_s].toString().contains(
        u"Too many channels"_s));
    // Joining a held topic again replaces it and counts once.
    QCOMPARE(status(first.join(base + u"-a0"_s, config, hoarder.token)), u"ok"_s);
    // This also proves the rejoin of -a0 counted once: 100 and 100 make the user's 200 exactly,
    // while a double count would stop this at 99.
    QCOMPARE(fill(second, u"-b"_s, 100), 100);
    // The third socket holds nothing yet, so its refusal can only come from the user's total of
    // 200.
    QCOMPARE(status(third.join(base + u"-c"_s, config, hoarder.token)), u"error"_s);
    // Another user's socket is not held back by it.
    QCOMPARE(status(third.join(base + u"-eve"_s, config, m_eve.token)), u"ok"_s);

    QJsonArray many;
    for (int i = 0; i < 21; ++i) {
        const QString filter = u"id=eq."_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        many.append(QJsonObject{{u"event"_s, u"INSERT"_s},
                                {u"schema"_s, u"public"_s},
                                {u"table"_s, u"posts"_s},
                                {u"filter"_s, filter}});
    }
    QCOMPARE(status(third.join(base + u"-many"_s,
                               RealtimeTestSocket::config(false, false, {}, many), m_eve.token)),
             u"error"_s);
    // One binding fewer gives 20, the most a channel may have, with the other bindings unchanged.
    many.removeLast();
    QCOMPARE(status(third.join(base + u"-twenty"_s,
                               RealtimeTestSocket::config(false, false, {}, many), m_eve.token)),
             u"ok"_s);

    // The channels of a closed socket no longer count.
    first.close();
    // The server learns of the close in its own time, so the join is retried until it is accepted.
    // The macro may run it again after a success, which takes no further slot because the same
    // topic is replaced.
    QTRY_COMPARE_WITH_TIMEOUT(status(third.join(base + u"-c"_s, config, hoarder.token)), u"ok"_s,
                              10000);
    // The third socket now has four channels, -eve, -twenty, -c and -c-over, which leaves 96 up to
    // its 100. The hoarder would then hold 100 on second and 98 here, 198 of 200, so it is the
    // socket's cap that stops the last fill.
    QCOMPARE(status(third.join(base + u"-c-over"_s, config, hoarder.token)), u"ok"_s);
    // Up to the socket's own cap: it holds four already (two of them the other user's).
    QCOMPARE(fill(third, u"-d"_s, 100), 96);
}

QObject* makeRealtimeAttacksTest() {
    return new RealtimeAttacksTest;
}

#include "realtime_attacks_test.moc"
