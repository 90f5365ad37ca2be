// The support inbox and the download counter through REST, each case with users and sender
// addresses of its own: anyone sends through the procedure alone, which stamps the row itself;
// only an administrator reads, counts and marks; a message and a sender have their limits; the
// counter rises only through its procedure, once a caller a minute.
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/backend/storage/backend_test_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::supabase::SupabaseClient;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Serves both as the marker that finds a case's own rows and as a made-up sender address, so cases
// sharing one database do not meet each other's rows or use up each other's limits.
QString uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The e-mail is a QJsonValue so that a default-made one goes out as JSON null; a QString could
// only send an empty text.
RpcArguments message(const QString& page, const QString& name, const QJsonValue& email,
                     const QString& content) {
    return {{u"page"_s, page},
            {u"sender_name"_s, name},
            {u"sender_email"_s, email},
            {u"content"_s, content}};
}

} // namespace

// Qt Test runs initTestCase first and fills the rows of messageLimits from messageLimits_data. The
// cases share only the harness, so each makes its own users, clients and markers and can run
// alone.
class InfoPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void serverStampsEveryMessage();
    void onlyAnAdministratorReadsCountsAndMarks();
    void messageLimits_data();
    void messageLimits();
    void aSenderSendsFiveInTenMinutes();
    void downloadCounterRisesOnlyThroughItsProcedure();
    void forwardedAddressesCountOnlyFromATrustedProxy();

private:
    BackendHarness harness;

    // Reads with the harness's admin access, so it shows what is really stored whatever the caller
    // under test may see. An answer that is not an array becomes an empty one, and first() on that
    // is undefined, which makes a status comparison fail instead of crashing.
    QJsonArray rows(const QString& path) const { return harness.adminRest("GET", path).toArray(); }
    bool send(SupabaseClient& client, const RpcArguments& args, const QByteArray& address = {});
    // A signed-in administrator (profiles.is_admin) of its own.
    std::unique_ptr<SignedInClient> administrator();
};

void InfoPoliciesTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    // A failure here makes Qt Test skip the remaining cases, so none of them checks
    // harness.valid() again.
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

bool InfoPoliciesTest::send(SupabaseClient& client, const RpcArguments& args,
                            const QByteArray& address) {
    auto call = client.rpc(u"send_support_message"_s, args);
    // Without an address the header is left out altogether, as for the signed-in senders. Visitors
    // pass one, since the limit per sender would otherwise add up over the cases.
    if (!address.isEmpty())
        call.header("x-forwarded-for", address);
    return await(call.execute()).ok();
}

// Null when the user could not be created, so the caller tests the pointer before ok(). The flag
// is set before the sign-in, so the session begins as an administrator's.
std::unique_ptr<SignedInClient> InfoPoliciesTest::administrator() {
    const auto admin = harness.createUser(u"info-admin"_s);
    if (!admin.valid())
        return nullptr;
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + admin.id,
                      QJsonObject{{u"is_admin"_s, true}});
    return std::make_unique<SignedInClient>(harness, admin);
}

void InfoPoliciesTest::serverStampsEveryMessage() {
    const auto u = harness.createUser(u"info-sender"_s);
    QVERIFY(u.valid());
    SignedInClient signedIn(harness, u);
    QVERIFY(signedIn.ok());
    auto visitor = harness.makeClient();
    const QString marker = uuid();
    // The endings fix the order of the read below: "-u" sorts before "-v", so the signed-in user's
    // row is at 0 and the visitor's at 1.
    QVERIFY(send(signedIn.client(), message(u"dmca"_s, u"U"_s, u.email, marker + u"-u"_s)));
    QVERIFY(send(*visitor, message(u"contact"_s, u"زائر"_s, u.email, marker + u"-v"_s),
                 uuid().toUtf8()));
    // The owner, the time and the status are not the caller's to choose.
    RpcArguments forged = message(u"contact"_s, u"x"_s, QJsonValue(), marker + u"-f"_s);
    forged.add(u"space_id"_s, uuid());
    forged.add(u"created_at"_s, u"2001-01-01T00:00:00Z"_s);
    forged.add(u"status"_s, u"read"_s);
    // The whole call is refused, not stored with the extra arguments dropped. A stored row would
    // also begin with the marker and push the count below past 2.
    QVERIFY(!send(*visitor, forged, uuid().toUtf8()));
    QVERIFY(!await(visitor->from(u"support_messages"_s)
                       .insert(QJsonObject{{u"page"_s, u"contact"_s},
                                           {u"content"_s, marker},
                                           {u"created_at"_s, u"2001-01-01T00:00:00Z"_s}})
                       .execute())
                 .ok());
    // The star is PostgREST's wildcard for like, so this finds each text that begins with the
    // marker, the bare one of the direct insert included.
    const QJsonArray stored =
        rows(u"/rest/v1/support_messages?content=like."_s + marker + u"*&order=content"_s);
    QCOMPARE(stored.size(), 2);
    const QJsonObject mine = stored.at(0).toObject();
    const QJsonObject theirs = stored.at(1).toObject();
    QCOMPARE(mine.value(u"sender_id"_s).toString(), u.id);
    // A missing key would be undefined, not null, so this also asserts that the column is there.
    QVERIFY(theirs.value(u"sender_id"_s).isNull());
    // A typed e-mail stays what it is: typed, linked to no account.
    QCOMPARE(theirs.value(u"sender_email"_s).toString(), u.email);
    for (const QJsonObject& row : {mine, theirs}) {
        QCOMPARE(row.value(u"status"_s).toString(), u"new"_s);
        const QDateTime at =
            QDateTime::fromString(row.value(u"created_at"_s).toString(), Qt::ISODateWithMs);
        QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 600);
        QVERIFY(row.value(u"reply"_s).isNull());
    }
}

void InfoPoliciesTest::onlyAnAdministratorReadsCountsAndMarks() {
    const auto u = harness.createUser(u"info-reader"_s);
    QVERIFY(u.valid());
    SignedInClient signedIn(harness, u);
    QVERIFY(signedIn.ok());
    auto visitor = harness.makeClient();
    const QString marker = uuid();
    QVERIFY(send(signedIn.client(), message(u"support"_s, u"U"_s, QJsonValue(), marker)));
    const QString ofMarker = u"/rest/v1/support_messages?content=eq."_s + marker;
    // The signed-in client is the one who sent the message: even the sender may not read it back.
    for (SupabaseClient* who : {&signedIn.client(), visitor.get()}) {
        const auto read =
            await(who->from(u"support_messages"_s).select().eq(u"content"_s, marker).execute());
        // A refusal and an empty answer both pass, because row rules may hide rows without
        // reporting an error.
        QVERIFY(!read.ok() || read.value->data.toArray().isEmpty());
        // A count can give away rows that a read hides, so it is asked for separately: head
        // fetches no rows, only the exact number.
        halvio::supabase::SelectOptions counting;
        counting.count = halvio::supabase::Count::Exact;
        counting.head = true;
        const auto counted = await(who->from(u"support_messages"_s)
                                       .select(u"id"_s, counting)
                                       .eq(u"content"_s, marker)
                                       .execute());
        QVERIFY(!counted.ok() || counted.value->count.value_or(0) == 0);
        (void)await(who->from(u"support_messages"_s)
                        .update(QJsonObject{{u"status"_s, u"read"_s}})
                        .eq(u"content"_s, marker)
                        .execute());
        // The answer to the update is thrown away because an update that matches no visible row
        // can still report success. Only the stored status, read as admin, proves that nothing
        // changed.
        QCOMPARE(rows(ofMarker).first().toObject().value(u"status"_s).toString(), u"new"_s);
    }
    auto admin = administrator();
    QVERIFY(admin && admin->ok());
    const auto read =
        await((*admin)->from(u"support_messages"_s).select().eq(u"content"_s, marker).execute());
    QVERIFY(read.ok());
    QCOMPARE(read.value->data.toArray().size(), 1);
    // The administrator marks it read, and nothing but the status.
    const auto changed = await((*admin)
                                   ->from(u"support_messages"_s)
                                   .update(QJsonObject{{u"content"_s, u"changed"_s}})
                                   .eq(u"content"_s, marker)
                                   .execute());
    QVERIFY(!changed.ok());
    // Selecting the id makes the update return the rows it changed; ok() alone would also hold for
    // an update that touched none.
    const auto marked = await((*admin)
                                  ->from(u"support_messages"_s)
                                  .update(QJsonObject{{u"status"_s, u"read"_s}})
                                  .eq(u"content"_s, marker)
                                  .select(u"id"_s)
                                  .execute());
    QVERIFY(marked.ok());
    QCOMPARE(marked.value->data.toArray().size(), 1);
    QCOMPARE(rows(ofMarker).first().toObject().value(u"status"_s).toString(), u"read"_s);
}

void InfoPoliciesTest::messageLimits_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("emailLength");
    QTest::addColumn<int>("contentLength");
    QTest::addColumn<bool>("stored");
    // The three lengths sit exactly on their limits. Each refused row below breaks one rule and
    // keeps the others, so a failure points at that rule.
    QTest::newRow("longest allowed") << u"report"_s << 200 << 320 << 10000 << true;
    QTest::newRow("name of 201") << u"report"_s << 201 << 0 << 20 << false;
    QTest::newRow("name of 10000") << u"contact"_s << 10000 << 0 << 20 << false;
    QTest::newRow("e-mail of 321") << u"contact"_s << 5 << 321 << 20 << false;
    QTest::newRow("content of 10001") << u"support"_s << 5 << 0 << 10001 << false;
    QTest::newRow("content of 1 MB") << u"support"_s << 5 << 0 << (1 << 20) << false;
    QTest::newRow("empty content") << u"dmca"_s << 5 << 0 << 0 << false;
    QTest::newRow("unknown page") << u"other"_s << 5 << 0 << 20 << false;
    QTest::newRow("no name") << u"delete_request"_s << 0 << 0 << 20 << true;
}

void InfoPoliciesTest::messageLimits() {
    QFETCH(QString, page);
    QFETCH(int, nameLength);
    QFETCH(int, emailLength);
    QFETCH(int, contentLength);
    QFETCH(bool, stored);
    auto visitor = harness.makeClient();
    const QString marker = uuid();
    // The marker leads and the filler is cut to the exact length: for 10000, 36 characters of
    // marker and 10000 of filler are cut back to 10000. For 20, only the marker's first 20
    // characters remain.
    const QString content =
        contentLength == 0 ? QString()
                           : QString(marker + QString(contentLength, u'x')).left(contentLength);
    const QJsonValue email =
        emailLength == 0 ? QJsonValue() : QJsonValue(QString(emailLength, u'e'));
    // The Arabic letter takes two bytes in UTF-8, so the accepted name of 200 is 400 bytes long
    // and shows that the limit counts characters. A fresh address for each row keeps the limit per
    // sender out of the result.
    QCOMPARE(
        send(*visitor, message(page, QString(nameLength, u'ن'), email, content), uuid().toUtf8()),
        stored);
}

void InfoPoliciesTest::aSenderSendsFiveInTenMinutes() {
    auto visitor = harness.makeClient();
    const QByteArray address = uuid().toUtf8();
    const QString marker = uuid();
    // The pages alternate, report on even turns and contact on odd ones, so the five messages
    // count together and not per page.
    for (int i = 0; i < 5; ++i)
        QVERIFY(send(*visitor,
                     message(i % 2 ? u"contact"_s : u"report"_s, u"v"_s, QJsonValue(), marker),
                     address));
    // A sixth from the same address is refused, whatever its form; another address still sends.
    QVERIFY(!send(*visitor, message(u"dmca"_s, u"v"_s, QJsonValue(), marker), address));
    // The gateway appends the address it saw: what the caller put before it does not count.
    QVERIFY(!send(*visitor, message(u"dmca"_s, u"v"_s, QJsonValue(), marker),
                  uuid().toUtf8() + ", " + address));
    QVERIFY(send(*visitor, message(u"dmca"_s, u"v"_s, QJsonValue(), marker), uuid().toUtf8()));
    // Five from the first address and one from the last; the two refused calls left no row.
    QCOMPARE(rows(u"/rest/v1/support_messages?content=eq."_s + marker).size(), 6);
}

void InfoPoliciesTest::downloadCounterRisesOnlyThroughItsProcedure() {
    auto readCount = [this] {
        return rows(u"/rest/v1/app_counters?key=eq.downloads"_s)
            .first()
            .toObject()
            .value(u"value"_s)
            .toInteger();
    };
    // Gives the value the procedure answers with, or nothing when the call is refused, so a
    // refusal cannot be mistaken for a count of zero.
    auto press = [](SupabaseClient& client, const QByteArray& address) -> std::optional<qint64> {
        const auto answer =
            await(client.rpc(u"increment_counter"_s, {{u"counter_key"_s, u"downloads"_s}})
                      .header("x-forwarded-for", address)
                      .execute());
        if (!answer.ok())
            return std::nullopt;
        return answer.value->data.toObject().value(u"value"_s).toInteger();
    };
    auto first = harness.makeClient();
    auto second = harness.makeClient();
    const QByteArray a = uuid().toUtf8();
    const QByteArray b = uuid().toUtf8();
    const qint64 before = readCount();
    const auto one = press(*first, a);
    const auto two = press(*second, b);
    QVERIFY(one && two);
    QVERIFY(*one > before && *two > before && *one != *two);
    // At least two, not exactly two: the counter is one row shared with whoever else presses it.
    // From 10, the two presses may answer 11 and 12.
    QVERIFY(readCount() - before >= 2);
    // Anyone reads the count; nobody writes it but the procedure, which knows one counter.
    const auto read =
        await(first->from(u"app_counters"_s).select().eq(u"key"_s, u"downloads"_s).execute());
    QVERIFY(read.ok());
    QCOMPARE(read.value->data.toArray().size(), 1);
    // The refusal is due to the unknown key and not to the second call from this address: a
    // repeated press is still answered with success, as the next case shows.
    QVERIFY(!await(first->rpc(u"increment_counter"_s, {{u"counter_key"_s, u"other"_s}})
                       .header("x-forwarded-for", a)
                       .execute())
                 .ok());
    QVERIFY(!await(first->from(u"app_counters"_s)
                       .update(QJsonObject{{u"value"_s, 1000000}})
                       .eq(u"key"_s, u"downloads"_s)
                       .execute())
                 .ok());
    QVERIFY(!await(first->from(u"app_counters"_s)
                       .insert(QJsonObject{{u"key"_s, u"other"_s}, {u"value"_s, 5}})
                       .execute())
                 .ok());
    QVERIFY(rows(u"/rest/v1/app_counters?key=eq.other"_s).isEmpty());
    QVERIFY(readCount() < 1000000);
}

// A caller that is not the configured proxy names any address it likes in the forwarded
// headers: the limits still count the connection it came from.
void InfoPoliciesTest::forwardedAddressesCountOnlyFromATrustedProxy() {
    // This client can choose the local address a connection comes from, which the case needs to
    // tell the connection apart from its headers.
    BackendTestClient raw;
    QVERIFY(raw.valid());
    const auto someLoopback = [] {
        return QHostAddress(0x7f000000u | (1u + QRandomGenerator::global()->bounded(250u)) << 16 |
                            (1u + QRandomGenerator::global()->bounded(250u)) << 8 |
                            (2u + QRandomGenerator::global()->bounded(250u)));
    };
    const auto call = [&](const QHostAddress& source, const QString& procedure,
                          const QJsonObject& args) {
        // Drawn anew for each call from a range reserved for documentation. If the headers
        // counted, the calls would look like many senders and more than five would pass.
        const QByteArray forged =
            u"203.0.113.%1"_s.arg(QRandomGenerator::global()->bounded(250)).toUtf8();
        return raw.sendRaw("POST", "/rest/v1/rpc/" + procedure.toUtf8(),
                           QJsonDocument(args).toJson(QJsonDocument::Compact),
                           raw.backend().anonKey,
                           {{"Content-Type", "application/json"},
                            {"X-Forwarded-For", forged},
                            {"cf-connecting-ip", forged + "1"},
                            {"X-Real-IP", forged}},
                           source);
    };
    const QString marker = u"forwarded-"_s + uuid();
    const QHostAddress sender = someLoopback();
    int accepted = 0;
    // Twelve tries from one connection address: the first five are stored and the other seven must
    // each answer 429.
    for (int i = 0; i < 12; ++i) {
        const auto reply = call(sender, u"send_support_message"_s,
                                {{u"page"_s, u"contact"_s},
                                 {u"sender_name"_s, u"زائر"_s},
                                 {u"sender_email"_s, QJsonValue()},
                                 {u"content"_s, marker}});
        QVERIFY2(reply.status != 0, "no answer from another loopback address");
        accepted += reply.status / 100 == 2 ? 1 : 0;
        // A refusal the caller can wait out: 429 with the code the client reads.
        if (reply.status / 100 != 2) {
            QCOMPARE(reply.status, 429);
            QCOMPARE(reply.json()[u"code"_s].toString(), u"54000"_s);
        }
    }
    QCOMPARE(accepted, 5);
    QCOMPARE(rows(u"/rest/v1/support_messages?content=eq."_s + marker).size(), 5);

    const auto count = [this] {
        return rows(u"/rest/v1/app_counters?key=eq.downloads"_s)
            .first()
            .toObject()
            .value(u"value"_s)
            .toInteger();
    };
    const QHostAddress presser = someLoopback();
    const qint64 before = count();
    // Repeated presses succeed without counting, so all 25 answer 2xx while the counter moves by
    // one.
    for (int i = 0; i < 25; ++i)
        QCOMPARE(
            call(presser, u"increment_counter"_s, {{u"counter_key"_s, u"downloads"_s}}).status /
                100,
            2);
    // Exact, unlike the check in the case above, so it holds only if nobody else presses between
    // the two reads and the 25 calls fit into one minute.
    QCOMPARE(count() - before, 1);
}

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it or
// its meta-object code would be missing at link time.
HALVIO_REGISTER_TEST(InfoPoliciesTest)
#include "info_policies_test.moc"
