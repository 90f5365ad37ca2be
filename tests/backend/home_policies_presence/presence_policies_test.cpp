// Row-level rules of user_presence and update_user_presence against halvio-backend: a user
// writes only the own row, nobody reports presence for someone else, the anonymous role writes
// nothing, and a hidden online status is stored hidden whatever the client sends.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/test_backend.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::BackendError;
using halvio::supabase::SupabaseClient;
using halvio::test::waitFor;

namespace {

const QString password = u"Policy-pass-2026"_s;

// The outcome of one call: finished, and the backend's error when there was one.
struct Outcome {
    bool done = false;
    std::optional<BackendError> error;
    QJsonValue data;
};

Outcome run(QCoro::Task<halvio::supabase::PostgrestResponse> task) {
    auto out = std::make_shared<Outcome>();
    auto wrap = [](QCoro::Task<halvio::supabase::PostgrestResponse> t,
                   std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            o->data = (co_await std::move(t)).data;
        } catch (const BackendError& e) {
            o->error = e;
        } catch (...) {
            o->error = BackendError(BackendError::Kind::Client, 0, u"unexpected failure"_s);
        }
        o->done = true;
    };
    QCoro::connect(wrap(std::move(task), out), qApp, [] {});
    waitFor([&] { return out->done; }, 15000);
    return *out;
}

QCoro::Task<halvio::supabase::PostgrestResponse> signIn(SupabaseClient& client, QString email) {
    co_await client.auth().signInWithPassword(email, password);
    co_return {};
}

QCoro::Task<halvio::supabase::PostgrestResponse> send(halvio::supabase::HttpRequest request,
                                                      QString anonKey) {
    halvio::supabase::HttpTransport transport(anonKey, nullptr);
    const auto response = co_await transport.send(request);
    halvio::supabase::PostgrestResponse out;
    out.status = response.status;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    out.data = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    co_return out;
}

} // namespace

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
    void hiddenLastSeenKeepsTheStoredTimes();

private:
    halvio::test::TestBackend backend;
    std::unique_ptr<SupabaseClient> a, b, anon;
    QString aId, bId;

    QJsonValue admin(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    QString createUser(const QString& email);
    std::unique_ptr<SupabaseClient> makeClient();
    QJsonObject stored(const QString& userId);
    void setSettings(SupabaseClient& client, const QString& userId, const QJsonObject& values);
};

QJsonValue PresencePoliciesTest::admin(const QByteArray& method, const QString& path,
                                       const QJsonObject& body) {
    halvio::supabase::HttpRequest request;
    request.method = method;
    request.url = backend.url.toUtf8() + path.toUtf8();
    request.bearer = backend.serviceKey;
    request.setHeader("apikey", backend.serviceKey.toUtf8());
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Prefer", "return=representation");
    if (!body.isEmpty())
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return run(send(request, backend.anonKey)).data;
}

QString PresencePoliciesTest::createUser(const QString& email) {
    return admin("POST", u"/auth/v1/admin/users"_s,
                 {{u"email"_s, email}, {u"password"_s, password}, {u"email_confirm"_s, true}})
        .toObject()
        .value(u"id"_s)
        .toString();
}

std::unique_ptr<SupabaseClient> PresencePoliciesTest::makeClient() {
    auto client = std::make_unique<SupabaseClient>(backend.url, backend.anonKey);
    waitFor([&] { return client->auth().isInitialized(); }, 5000);
    return client;
}

QJsonObject PresencePoliciesTest::stored(const QString& userId) {
    const QJsonArray rows =
        admin("GET", u"/rest/v1/user_presence?user_id=eq."_s + userId).toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

void PresencePoliciesTest::setSettings(SupabaseClient& client, const QString& userId,
                                       const QJsonObject& values) {
    QJsonObject row = values;
    row.insert(u"user_id"_s, userId);
    const Outcome o = run(client.from(u"user_settings"_s).upsert(row).execute());
    QVERIFY(o.done);
    QVERIFY2(!o.error, o.error ? o.error->what() : "");
}

void PresencePoliciesTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    backend = halvio::test::testBackend();
    QVERIFY2(backend.valid(), "the backend fixture did not start");
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString aEmail = u"policy-a-"_s + tag + u"@example.com"_s;
    const QString bEmail = u"policy-b-"_s + tag + u"@example.com"_s;
    aId = createUser(aEmail);
    bId = createUser(bEmail);
    QVERIFY(!aId.isEmpty() && !bId.isEmpty());
    a = makeClient();
    b = makeClient();
    anon = makeClient();
    QVERIFY(!run(signIn(*a, aEmail)).error);
    QVERIFY(!run(signIn(*b, bEmail)).error);
}

// Every case starts from both users shown, and B's row saying B is online.
void PresencePoliciesTest::init() {
    setSettings(*a, aId, {{u"show_online_status"_s, true}, {u"show_last_seen"_s, true}});
    setSettings(*b, bId, {{u"show_online_status"_s, true}, {u"show_last_seen"_s, true}});
    const Outcome o = run(b->from(u"user_presence"_s)
                              .upsert(QJsonObject{{u"user_id"_s, bId},
                                                  {u"is_online"_s, true},
                                                  {u"status"_s, u"online"_s},
                                                  {u"last_seen"_s, u"2026-12-01T10:00:00Z"_s},
                                                  {u"updated_at"_s, u"2026-12-01T10:00:00Z"_s}})
                              .execute());
    QVERIFY2(!o.error, o.error ? o.error->what() : "");
}

void PresencePoliciesTest::othersRowsStayUntouched_data() {
    QTest::addColumn<QString>("actor");     // "a" (another signed-in user) or "anon"
    QTest::addColumn<QString>("operation"); // insert, upsert, update, delete, rpc, rpc-self
    QTest::addColumn<bool>("refused");      // the call fails (else it only affects nothing)

    QTest::newRow("user inserts another's row") << u"a"_s << u"insert"_s << true;
    QTest::newRow("user upserts another's row") << u"a"_s << u"upsert"_s << true;
    QTest::newRow("user updates another's row") << u"a"_s << u"update"_s << false;
    QTest::newRow("user deletes another's row") << u"a"_s << u"delete"_s << false;
    QTest::newRow("user reports presence for another") << u"a"_s << u"rpc"_s << true;
    QTest::newRow("anon inserts") << u"anon"_s << u"insert"_s << true;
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
    const QJsonObject before = stored(bId);
    QVERIFY(!before.isEmpty());

    const QJsonObject offline{{u"user_id"_s, bId},
                              {u"is_online"_s, false},
                              {u"status"_s, u"offline"_s},
                              {u"last_seen"_s, u"2020-01-01T00:00:00Z"_s}};
    Outcome o;
    if (operation == u"insert")
        o = run(client.from(u"user_presence"_s).insert(offline).execute());
    else if (operation == u"upsert")
        o = run(client.from(u"user_presence"_s).upsert(offline).execute());
    else if (operation == u"update")
        o = run(client.from(u"user_presence"_s)
                    .update({{u"is_online"_s, false}, {u"status"_s, u"offline"_s}})
                    .eq(u"user_id"_s, bId)
                    .execute());
    else if (operation == u"delete")
        o = run(client.from(u"user_presence"_s).remove().eq(u"user_id"_s, bId).execute());
    else if (operation == u"rpc")
        o = run(
            client
                .rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(bId)},
                                                 {u"online_status"_s, false},
                                                 {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                .execute());
    else if (operation == u"select")
        o = run(client.from(u"user_presence"_s).select().eq(u"user_id"_s, bId).execute());
    QVERIFY(o.done);
    QCOMPARE(o.error.has_value(), refused);
    if (refused)
        QVERIFY2(o.error->status == 401 || o.error->status == 403 || o.error->code == u"42501"_s,
                 qPrintable(o.error->code + u' ' + o.error->message));
    QCOMPARE(stored(bId), before);
}

void PresencePoliciesTest::ownRowIsWritable() {
    // The same calls as the refused ones succeed for the row's own user.
    Outcome o = run(a->from(u"user_presence"_s)
                        .upsert(QJsonObject{
                            {u"user_id"_s, aId}, {u"is_online"_s, false}, {u"status"_s, u"away"_s}})
                        .execute());
    QVERIFY2(!o.error, o.error ? o.error->what() : "");
    QCOMPARE(stored(aId).value(u"status"_s).toString(), u"away"_s);

    o = run(a->rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(aId)},
                                               {u"online_status"_s, true},
                                               {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                .execute());
    QVERIFY2(!o.error, o.error ? o.error->what() : "");
    QCOMPARE(stored(aId).value(u"is_online"_s).toBool(), true);
    QCOMPARE(stored(aId).value(u"status"_s).toString(), u"online"_s);

    // Others read it (the chats list shows who is online).
    o = run(b->from(u"user_presence"_s).select().eq(u"user_id"_s, aId).execute());
    QVERIFY(!o.error);
    QCOMPARE(o.data.toArray().size(), 1);
}

void PresencePoliciesTest::hiddenStatusIsStoredHidden_data() {
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("sentStatus");
    QTest::newRow("upsert online") << u"upsert"_s << u"online"_s;
    QTest::newRow("upsert away") << u"upsert"_s << u"away"_s;
    QTest::newRow("update_user_presence") << u"rpc"_s << u"online"_s;
}

void PresencePoliciesTest::hiddenStatusIsStoredHidden() {
    QFETCH(QString, via);
    QFETCH(QString, sentStatus);
    setSettings(*a, aId, {{u"show_online_status"_s, false}});
    Outcome o;
    if (via == u"rpc")
        o = run(
            a->rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(aId)},
                                               {u"online_status"_s, true},
                                               {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                .execute());
    else
        o = run(a->from(u"user_presence"_s)
                    .upsert(QJsonObject{
                        {u"user_id"_s, aId}, {u"is_online"_s, true}, {u"status"_s, sentStatus}})
                    .execute());
    QVERIFY2(!o.error, o.error ? o.error->what() : "");
    const QJsonObject row = stored(aId);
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
    QCOMPARE(row.value(u"last_seen"_s).toString().left(19), u"2026-12-01T10:00:00"_s);

    // Away is hidden the same way.
    setSettings(*b, bId, {{u"show_online_status"_s, true}});
    QVERIFY(!run(b->from(u"user_presence"_s)
                     .update({{u"status"_s, u"away"_s}})
                     .eq(u"user_id"_s, bId)
                     .execute())
                 .error);
    QCOMPARE(stored(bId).value(u"status"_s).toString(), u"away"_s);
    setSettings(*b, bId, {{u"show_online_status"_s, false}});
    QCOMPARE(stored(bId).value(u"status"_s).toString(), u"offline"_s);
}

void PresencePoliciesTest::hiddenLastSeenKeepsTheStoredTimes() {
    const QJsonObject before = stored(bId);
    setSettings(*b, bId, {{u"show_last_seen"_s, false}});
    const Outcome o =
        run(b->rpc(u"update_user_presence"_s, {{u"user_uuid"_s, QJsonValue(bId)},
                                               {u"online_status"_s, true},
                                               {u"device_data"_s, QJsonValue(QJsonValue::Null)}})
                .execute());
    QVERIFY2(!o.error, o.error ? o.error->what() : "");
    const QJsonObject after = stored(bId);
    QCOMPARE(after.value(u"is_online"_s).toBool(), true);
    QCOMPARE(after.value(u"last_seen"_s), before.value(u"last_seen"_s));
    QCOMPARE(after.value(u"last_activity"_s), before.value(u"last_activity"_s));
    QVERIFY(after.value(u"updated_at"_s) != before.value(u"updated_at"_s));
}

QTEST_GUILESS_MAIN(PresencePoliciesTest)
#include "presence_policies_test.moc"
