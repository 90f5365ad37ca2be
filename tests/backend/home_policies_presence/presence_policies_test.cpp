// Row-level rules of user_presence and update_user_presence against halvio-backend: a user
// writes only the own row, nobody reports presence for someone else, the anonymous role writes
// nothing, a hidden online status is stored hidden whatever the client sends, and a hidden
// last-seen time leaves no time in the row for another user to read.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::BackendError;
using halvio::supabase::SupabaseClient;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::waitFor;

namespace {

// Own users and clients come from the shared harness.
} // namespace

// Two signed-in users, a and b, and an anonymous client act on presence rows, and the stored row
// is then compared through the harness's admin call, or read as the other user where visibility is
// the point. init puts the privacy settings of both users and b's row back to a known state before
// every data row, so the cases can hide things without undoing it. The settings and the presence
// row are tied together in the backend: changing a setting can rewrite the stored row, and later
// writes are adjusted to it. That makes the order of setSettings calls and presence writes part of
// each test.
class PresencePoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void othersRowsStayUntouched_data();
    void othersRowsStayUntouched();
    void ownRowIsWritable();
    void hiddenStatusIsStoredHidden_data();
    void hiddenStatusIsStoredHidden();
    void hidingTakesTheStoredRowOffline();
    void hiddenLastSeenLeavesNoTimeToRead_data();
    void hiddenLastSeenLeavesNoTimeToRead();

private:
    BackendHarness harness;
    // Declared after harness, so they are destroyed before it. The cases dereference them
    // unchecked and rely on initTestCase failing when a sign-in gives no client.
    std::unique_ptr<SupabaseClient> a, b, anon;
    QString aId, bId;

    QJsonValue admin(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    QJsonObject stored(const QString& userId);
    void setSettings(SupabaseClient& client, const QString& userId, const QJsonObject& values);
};

// An empty object is turned into a null JSON value, so a GET passes no body. As a result this
// helper cannot send an empty object.
QJsonValue PresencePoliciesTest::admin(const QByteArray& method, const QString& path,
                                       const QJsonObject& body) {
    return harness.adminRest(method, path, body.isEmpty() ? QJsonValue() : QJsonValue(body));
}

// Reads with admin rights, so it shows what is stored and not what some user may see. An empty
// object means there is no row.
QJsonObject PresencePoliciesTest::stored(const QString& userId) {
    const QJsonArray rows =
        admin("GET", u"/rest/v1/user_presence?user_id=eq."_s + userId).toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

// Writes as the user through that user's own client, and sends only the named columns plus
// user_id. With {show_online_status: false}, for instance, show_last_seen is not part of the
// request.
void PresencePoliciesTest::setSettings(SupabaseClient& client, const QString& userId,
                                       const QJsonObject& values) {
    QJsonObject row = values;
    row.insert(u"user_id"_s, userId);
    const auto o = await(client.from(u"user_settings"_s).upsert(row).execute());
    QVERIFY(!o.timedOut());
    QVERIFY2(o.ok(), qPrintable(o.describe()));
}

void PresencePoliciesTest::initTestCase() {
    // Switch the store before the first client is made, and keep this order.
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
    const auto aAccount = harness.createUser(u"policy-a"_s);
    const auto bAccount = harness.createUser(u"policy-b"_s);
    aId = aAccount.id;
    bId = bAccount.id;
    QVERIFY(!aId.isEmpty() && !bId.isEmpty());
    a = harness.signedInClient(aAccount);
    b = harness.signedInClient(bAccount);
    anon = harness.makeClient();
    QVERIFY(a && b);
}

// Every case starts from both users shown, and B's row saying B is online.
void PresencePoliciesTest::init() {
    // Settings come before the presence write. If b's status were still hidden from an earlier
    // case, the upsert below would be stored as offline.
    setSettings(*a, aId, {{u"show_online_status"_s, true}, {u"show_last_seen"_s, true}});
    setSettings(*b, bId, {{u"show_online_status"_s, true}, {u"show_last_seen"_s, true}});
    // An upsert, because b's row remains from the case before. The fixed time gives
    // hidingTakesTheStoredRowOffline a known last_seen to compare with.
    const auto o = await(b->from(u"user_presence"_s)
                             .upsert(QJsonObject{{u"user_id"_s, bId},
                                                 {u"is_online"_s, true},
                                                 {u"status"_s, u"online"_s},
                                                 {u"last_seen"_s, u"2026-12-01T10:00:00Z"_s},
                                                 {u"updated_at"_s, u"2026-12-01T10:00:00Z"_s}})
                             .execute());
    QVERIFY2(o.ok(), qPrintable(o.describe()));
}

void PresencePoliciesTest::othersRowsStayUntouched_data() {
    QTest::addColumn<QString>("actor");     // "a" (another signed-in user) or "anon"
    QTest::addColumn<QString>("operation"); // insert, upsert, update, delete, rpc, rpc-self
    QTest::addColumn<bool>("refused");      // the call fails (else it only affects nothing)

    QTest::newRow("user inserts another's row") << u"a"_s << u"insert"_s << true;
    QTest::newRow("user upserts another's row") << u"a"_s << u"upsert"_s << true;
    // Row-level security filters the rows an update or delete may touch, so the call succeeds with
    // nothing matched. An insert or upsert of a forbidden row is an error instead.
    QTest::newRow("user updates another's row") << u"a"_s << u"update"_s << false;
    QTest::newRow("user deletes another's row") << u"a"_s << u"delete"_s << false;
    QTest::newRow("user reports presence for another") << u"a"_s << u"rpc"_s << true;
    QTest::newRow("anon inserts") << u"anon"_s << u"insert"_s << true;
    // Unlike a signed-in user, the anonymous role gets an error even for update and delete, and
    // for reading as well.
    QTest::newRow("anon updates") << u"anon"_s << u"update"_s << true;
    QTest::newRow("anon deletes") << u"anon"_s << u"delete"_s << true;
    QTest::newRow("anon reports presence") << u"anon"_s << u"rpc"_s << true;
    QTest::newRow("anon reads") << u"anon"_s << u"select"_s << true;
}

void PresencePoliciesTest::othersRowsStayUntouched() {
    QFETCH(QString, actor);
    QFETCH(QString, operation);
    QFETCH(bool, refused);
    SupabaseClient& client = actor == u"a"_s ? *a : *anon;
    // The whole row is kept, so a change to any column shows up, not only to those the call names.
    const QJsonObject before = stored(bId);
    QVERIFY(!before.isEmpty());

    // Each value besides user_id differs from what init stored, so a write that got through could
    // not look like an unchanged row.
    const QJsonObject offline{{u"user_id"_s, bId},
                              {u"is_online"_s, false},
                              {u"status"_s, u"offline"_s},
                              {u"last_seen"_s, u"2020-01-01T00:00:00Z"_s}};
    halvio::test::Outcome<halvio::supabase::PostgrestResponse> o;
    if (operation == u"insert")
        o = await(client.from(u"user_presence"_s).insert(offline).execute());
    else if (operation == u"upsert")
        o = await(client.from(u"user_presence"_s).upsert(offline).execute());
    else if (operation == u"update")
        o = await(client.from(u"user_presence"_s)
                      .update({{u"is_online"_s, false}, {u"status"_s, u"offline"_s}})
                      .eq(u"user_id"_s, bId)
                      .execute());
    else if (operation == u"delete")
        o = await(client.from(u"user_presence"_s).remove().eq(u"user_id"_s, bId).execute());
    else if (operation == u"rpc")
        o = await(
            client
                .rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(bId)},
                                                 {u"online_status"_s, false},
                                                 {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                .execute());
    else if (operation == u"select")
        o = await(client.from(u"user_presence"_s).select().eq(u"user_id"_s, bId).execute());
    QVERIFY(!o.timedOut());
    // For the two rows with refused set to false, the call must succeed. The comparison at the end
    // then shows that it changed nothing.
    QCOMPARE(!o.ok(), refused);
    // Only a refusal for lack of rights counts: HTTP 401 or 403, or the PostgreSQL code 42501,
    // insufficient privilege. A call failing for another reason, such as a bad column, does not
    // pass.
    if (refused)
        QVERIFY2(o.backendError &&
                     (o.backendError->status == 401 || o.backendError->status == 403 ||
                      o.backendError->code == u"42501"_s),
                 qPrintable(o.describe()));
    QCOMPARE(stored(bId), before);
}

void PresencePoliciesTest::ownRowIsWritable() {
    // The same calls as the refused ones succeed for the row's own user.
    auto o = await(a->from(u"user_presence"_s)
                       .upsert(QJsonObject{
                           {u"user_id"_s, aId}, {u"is_online"_s, false}, {u"status"_s, u"away"_s}})
                       .execute());
    QVERIFY2(o.ok(), qPrintable(o.describe()));
    // "away" is kept as sent because init left a's online status shown.
    QCOMPARE(stored(aId).value(u"status"_s).toString(), u"away"_s);

    o = await(a->rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(aId)},
                                                 {u"online_status"_s, true},
                                                 {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                  .execute());
    QVERIFY2(o.ok(), qPrintable(o.describe()));
    QCOMPARE(stored(aId).value(u"is_online"_s).toBool(), true);
    // The call sends only online_status true, so the backend itself must turn the stored "away"
    // into "online".
    QCOMPARE(stored(aId).value(u"status"_s).toString(), u"online"_s);

    // Others read it (the chats list shows who is online).
    o = await(b->from(u"user_presence"_s).select().eq(u"user_id"_s, aId).execute());
    QVERIFY(o.ok());
    QCOMPARE(o.valueOr().data.toArray().size(), 1);
}

void PresencePoliciesTest::hiddenStatusIsStoredHidden_data() {
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("sentStatus");
    // The rpc row passes no status text. Its sentStatus only states what online_status true would
    // normally store.
    QTest::newRow("upsert online") << u"upsert"_s << u"online"_s;
    QTest::newRow("upsert away") << u"upsert"_s << u"away"_s;
    QTest::newRow("update_user_presence") << u"rpc"_s << u"online"_s;
}

void PresencePoliciesTest::hiddenStatusIsStoredHidden() {
    QFETCH(QString, via);
    QFETCH(QString, sentStatus);
    // Hide first, then write: this case is about what the backend does to a write that arrives
    // while the status is hidden.
    setSettings(*a, aId, {{u"show_online_status"_s, false}});
    halvio::test::Outcome<halvio::supabase::PostgrestResponse> o;
    if (via == u"rpc")
        o = await(
            a->rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(aId)},
                                               {u"online_status"_s, true},
                                               {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                .execute());
    else
        o = await(a->from(u"user_presence"_s)
                      .upsert(QJsonObject{
                          {u"user_id"_s, aId}, {u"is_online"_s, true}, {u"status"_s, sentStatus}})
                      .execute());
    // The write has to be accepted. Hiding changes what is stored and must not make the client's
    // call fail.
    QVERIFY2(o.ok(), qPrintable(o.describe()));
    const QJsonObject row = stored(aId);
    // The default of true makes a missing or null field fail here instead of passing as false.
    QCOMPARE(row.value(u"is_online"_s).toBool(true), false);
    QCOMPARE(row.value(u"status"_s).toString(), u"offline"_s);
}

void PresencePoliciesTest::hidingTakesTheStoredRowOffline() {
    // B is stored online (init); B hides the online status and writes nothing else.
    QCOMPARE(stored(bId).value(u"status"_s).toString(), u"online"_s);
    setSettings(*b, bId, {{u"show_online_status"_s, false}});
    QJsonObject row = stored(bId);
    QCOMPARE(row.value(u"is_online"_s).toBool(true), false);
    QCOMPARE(row.value(u"status"_s).toString(), u"offline"_s);
    // Hiding the online status leaves the last-seen time alone. The first 19 characters end at the
    // seconds, so "2026-12-01T10:00:00+00:00" and a form ending in Z compare equal.
    QCOMPARE(row.value(u"last_seen"_s).toString().left(19), u"2026-12-01T10:00:00"_s);

    // Away is hidden the same way.
    setSettings(*b, bId, {{u"show_online_status"_s, true}});
    // The status must be shown again before this write, or "away" would be stored as "offline" and
    // the second half would prove nothing.
    QVERIFY(await(b->from(u"user_presence"_s)
                      .update({{u"status"_s, u"away"_s}})
                      .eq(u"user_id"_s, bId)
                      .execute())
                .ok());
    QCOMPARE(stored(bId).value(u"status"_s).toString(), u"away"_s);
    setSettings(*b, bId, {{u"show_online_status"_s, false}});
    QCOMPARE(stored(bId).value(u"status"_s).toString(), u"offline"_s);
}

void PresencePoliciesTest::hiddenLastSeenLeavesNoTimeToRead_data() {
    QTest::addColumn<QString>("write"); // what B does after hiding: nothing, rpc, forged upsert
    QTest::newRow("setting switched off, nothing written") << u"none"_s;
    QTest::newRow("update_user_presence") << u"rpc"_s;
    QTest::newRow("upsert with forged times") << u"upsert"_s;
}

// B hides the last-seen time: neither the old time nor a new one is left for A to read.
void PresencePoliciesTest::hiddenLastSeenLeavesNoTimeToRead() {
    QFETCH(QString, write);
    const QJsonObject before = stored(bId);
    // There must be a time to remove, otherwise the null checks below would hold without the
    // setting doing anything.
    QVERIFY(!before.value(u"last_seen"_s).isNull());
    setSettings(*b, bId, {{u"show_last_seen"_s, false}});
    // A current UTC time with milliseconds, sent below for both time columns as a client that
    // ignores its own setting would do.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    halvio::test::Outcome<halvio::supabase::PostgrestResponse> o;
    if (write == u"rpc")
        o = await(
            b->rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(bId)},
                                               {u"online_status"_s, true},
                                               {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                .execute());
    else if (write == u"upsert")
        o = await(b->from(u"user_presence"_s)
                      .upsert(QJsonObject{{u"user_id"_s, bId},
                                          {u"is_online"_s, true},
                                          {u"status"_s, u"online"_s},
                                          {u"last_seen"_s, now},
                                          {u"last_activity"_s, now}})
                      .execute());
    // With "none" no call was made, so o holds no result to check.
    if (write != u"none")
        QVERIFY2(o.ok(), qPrintable(o.describe()));

    // Read through a's client and not with admin rights, as the rule is about what another user
    // can see.
    const auto read = await(a->from(u"user_presence"_s).select().eq(u"user_id"_s, bId).execute());
    QVERIFY2(read.ok(), qPrintable(read.describe()));
    const QJsonArray rows = read.valueOr().data.toArray();
    // The row itself stays readable; only its times are gone.
    QCOMPARE(rows.size(), 1);
    const QJsonObject seen = rows.first().toObject();
    // A key absent from the object gives an undefined value, for which isNull() is false. The
    // column must therefore be returned and hold null.
    QVERIFY2(seen.value(u"last_seen"_s).isNull(),
             qPrintable(seen.value(u"last_seen"_s).toString()));
    QVERIFY(seen.value(u"last_activity"_s).isNull());
    // The online status is B's to show, and still shown.
    if (write != u"none")
        QCOMPARE(seen.value(u"is_online"_s).toBool(), true);

    // Shown again: the next write gives a time again.
    setSettings(*b, bId, {{u"show_last_seen"_s, true}});
    // The forced null ends with the setting: this call sends no time, so the last_seen checked
    // below is filled in by the backend.
    QVERIFY(
        await(b->rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(bId)},
                                                 {u"online_status"_s, true},
                                                 {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                  .execute())
            .ok());
    QVERIFY(!stored(bId).value(u"last_seen"_s).isNull());
}

// Runs the slots under a QCoreApplication without a display. The moc include has to follow because
// the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(PresencePoliciesTest)
#include "presence_policies_test.moc"
