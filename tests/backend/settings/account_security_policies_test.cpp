// Account security through REST, each case with users of its own: a second session of a user
// on a new device is recorded on its history row and raises one sign-in alert naming it; no
// other user reads, changes or acts on those rows, nor calls the procedures for the user;
// signing a device out, or "not me", ends the sessions on the server; the support inbox takes
// messages from anyone, keeps the sender from the session and limits repeats.
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

QString newDevice() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

class AccountSecurityPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newDeviceIsRecordedAndAlerted();
    void rowsAndProceduresStayOwn_data();
    void rowsAndProceduresStayOwn();
    void signingADeviceOutEndsItsSessions();
    void notMeEndsOtherSessions();
    void supportInbox();

private:
    BackendHarness harness;

    bool record(SignedInClient& who, const QString& device, const QString& name,
                const QString& forUser = {});
    QJsonArray rows(const QString& path) const { return harness.adminRest("GET", path).toArray(); }
};

void AccountSecurityPoliciesTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

bool AccountSecurityPoliciesTest::record(SignedInClient& who, const QString& device,
                                         const QString& name, const QString& forUser) {
    const RpcArguments args{{u"p_user_id"_s, forUser.isEmpty() ? who.userId() : forUser},
                            {u"p_ip"_s, u"Unknown"_s},
                            {u"p_device_name"_s, name},
                            {u"p_device_id"_s, device},
                            {u"p_user_agent"_s, QJsonValue::Null},
                            {u"p_location"_s, u"Unknown"_s}};
    return await(who->rpc(u"record_login_attempt"_s, args).execute()).ok();
}

void AccountSecurityPoliciesTest::newDeviceIsRecordedAndAlerted() {
    const auto a = harness.createUser(u"security-alert"_s);
    QVERIFY(a.valid());
    SignedInClient a1(harness, a), a2(harness, a);
    QVERIFY2(a1.ok() && a2.ok(), qPrintable(a1.error() + a2.error()));
    const QString first = newDevice(), second = newDevice();
    const QString alertsOfA =
        u"/rest/v1/notifications?type=eq.login_alert&receiver_id=eq."_s + a.id;
    QVERIFY(record(a1, first, u"حاسوب المكتب"_s));
    // The first device is the user's own; no alert for it.
    QVERIFY(rows(alertsOfA).isEmpty());
    QVERIFY(record(a2, second, u"حاسوب المنزل"_s));
    QVERIFY(record(a2, second, u"حاسوب المنزل"_s)); // the same session again: no second alert
    const QJsonArray alerts = rows(alertsOfA);
    QCOMPARE(alerts.size(), 1);
    const QJsonObject data = alerts.first().toObject().value(u"data"_s).toObject();
    QCOMPARE(data.value(u"device_id"_s).toString(), second);
    QCOMPARE(data.value(u"device_name"_s).toString(), u"حاسوب المنزل"_s);

    // Each session's history row (written when the session began) names its device.
    const auto history =
        await(a1->from(u"login_history"_s).select(u"device_id,device_name,ip_address"_s).execute());
    QVERIFY(history.ok());
    QStringList named;
    for (const QJsonValue& row : history.value->data.toArray()) {
        named << row.toObject().value(u"device_id"_s).toString();
        QVERIFY(!row.toObject().value(u"ip_address"_s).toString().isEmpty());
    }
    QVERIFY2(named.contains(first) && named.contains(second), qPrintable(named.join(u',')));

    const auto devices =
        await(a1->from(u"known_devices"_s).select(u"device_id,is_trusted"_s).execute());
    QVERIFY(devices.ok());
    QCOMPARE(devices.value->data.toArray().size(), 2);
    for (const QJsonValue& d : devices.value->data.toArray())
        QCOMPARE(d.toObject().value(u"is_trusted"_s).toBool(),
                 d.toObject().value(u"device_id"_s).toString() == first);
    // "It was me" trusts the device the alert names.
    const RpcArguments trust{{u"p_device_id"_s, second}};
    QVERIFY(await(a1->rpc(u"trust_device"_s, trust).execute()).ok());
    QCOMPARE(rows(u"/rest/v1/known_devices?is_trusted=eq.true&user_id=eq."_s + a.id).size(), 2);
}

void AccountSecurityPoliciesTest::rowsAndProceduresStayOwn_data() {
    QTest::addColumn<QString>("attempt");
    for (const char* attempt :
         {"read devices", "read history", "delete devices", "write history", "record for A",
          "revoke others of A", "revocation request for A", "reset for A", "trust a device of A",
          "revoke a device of A", "write the settings of A", "make self administrator"})
        QTest::newRow(attempt) << QString::fromLatin1(attempt);
}

void AccountSecurityPoliciesTest::rowsAndProceduresStayOwn() {
    QFETCH(QString, attempt);
    const auto a = harness.createUser(u"security-owner"_s);
    const auto b = harness.createUser(u"security-other"_s);
    QVERIFY(a.valid() && b.valid());
    SignedInClient ca(harness, a), cb(harness, b);
    QVERIFY(ca.ok() && cb.ok());
    const QString device = newDevice();
    QVERIFY(record(ca, device, u"جهاز أ"_s));
    const QString devicesOfA = u"/rest/v1/known_devices?user_id=eq."_s + a.id;
    const QString historyOfA = u"/rest/v1/login_history?user_id=eq."_s + a.id;
    const qsizetype historyBefore = rows(historyOfA).size();

    bool refused = true;
    if (attempt == u"read devices") {
        const auto r =
            await(cb->from(u"known_devices"_s).select().eq(u"user_id"_s, a.id).execute());
        refused = !r.ok() || r.value->data.toArray().isEmpty();
    } else if (attempt == u"read history") {
        const auto r =
            await(cb->from(u"login_history"_s).select().eq(u"user_id"_s, a.id).execute());
        refused = !r.ok() || r.value->data.toArray().isEmpty();
    } else if (attempt == u"delete devices") {
        (void)await(cb->from(u"known_devices"_s).remove().eq(u"user_id"_s, a.id).execute());
        refused = rows(devicesOfA).size() == 1;
    } else if (attempt == u"write history") {
        const QJsonObject row{{u"user_id"_s, a.id}, {u"device_name"_s, u"مزيف"_s}};
        refused = !await(cb->from(u"login_history"_s).insert(row).execute()).ok() &&
                  rows(historyOfA).size() == historyBefore;
    } else if (attempt == u"record for A") {
        refused = !record(cb, newDevice(), u"مزيف"_s, a.id) && rows(devicesOfA).size() == 1;
    } else if (attempt == u"revoke others of A") {
        const RpcArguments args{{u"p_user_id"_s, a.id}, {u"p_device_id"_s, device}};
        refused = !await(cb->rpc(u"revoke_other_devices"_s, args).execute()).ok();
    } else if (attempt == u"revocation request for A") {
        const RpcArguments args{
            {u"p_user_id"_s, a.id}, {u"p_device_id"_s, device}, {u"p_revoke_all_except"_s, true}};
        refused = !await(cb->rpc(u"create_session_revocation_request"_s, args).execute()).ok() &&
                  rows(u"/rest/v1/session_revocation_requests?user_id=eq."_s + a.id).isEmpty();
    } else if (attempt == u"reset for A") {
        const RpcArguments args{{u"p_user_id"_s, a.id}};
        refused = !await(cb->rpc(u"force_password_reset_for_user"_s, args).execute()).ok();
    } else if (attempt == u"trust a device of A") {
        // A second device of A, untrusted, stays so for B's call.
        SignedInClient again(harness, a);
        QVERIFY(again.ok());
        const QString second = newDevice();
        QVERIFY(record(again, second, u"جهاز ثان"_s));
        const RpcArguments args{{u"p_device_id"_s, second}};
        (void)await(cb->rpc(u"trust_device"_s, args).execute());
        refused = rows(devicesOfA + u"&is_trusted=eq.false"_s).size() == 1;
    } else if (attempt == u"revoke a device of A") {
        const RpcArguments args{{u"p_device_id"_s, device}};
        (void)await(cb->rpc(u"revoke_device"_s, args).execute());
        refused = rows(devicesOfA).size() == 1;
    } else if (attempt == u"write the settings of A") {
        const QJsonObject row{{u"user_id"_s, a.id}, {u"login_alerts_enabled"_s, false}};
        (void)await(cb->from(u"user_settings"_s).upsert(row).execute());
        const QJsonArray stored = rows(u"/rest/v1/user_settings?user_id=eq."_s + a.id);
        refused = stored.isEmpty() ||
                  stored.first().toObject().value(u"login_alerts_enabled"_s) != QJsonValue(false);
    } else if (attempt == u"make self administrator") {
        (void)await(cb->from(u"profiles"_s)
                        .update(QJsonObject{{u"is_admin"_s, true}})
                        .eq(u"id"_s, b.id)
                        .execute());
        const QJsonArray me = rows(u"/rest/v1/profiles?select=is_admin&id=eq."_s + b.id);
        refused = !me.isEmpty() && !me.first().toObject().value(u"is_admin"_s).toBool();
    }
    QVERIFY2(refused, qPrintable(attempt));
    // A's session still stands.
    QVERIFY(await(ca->auth().refreshSession()).ok());
}

void AccountSecurityPoliciesTest::signingADeviceOutEndsItsSessions() {
    const auto a = harness.createUser(u"security-revoke"_s);
    QVERIFY(a.valid());
    SignedInClient a1(harness, a), a2(harness, a);
    QVERIFY(a1.ok() && a2.ok());
    const QString mine = newDevice(), other = newDevice();
    QVERIFY(record(a1, mine, u"هنا"_s));
    QVERIFY(record(a2, other, u"هناك"_s));
    const RpcArguments args{{u"p_device_id"_s, other}};
    const auto out = await(a1->rpc(u"revoke_device"_s, args).execute());
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    QVERIFY(!await(a2->auth().refreshSession()).ok());
    QVERIFY(await(a1->auth().refreshSession()).ok());
    QCOMPARE(rows(u"/rest/v1/known_devices?user_id=eq."_s + a.id).size(), 1);
    // A device that is not there: the caller hears so.
    QVERIFY(!await(a1->rpc(u"revoke_device"_s, args).execute()).ok());
}

void AccountSecurityPoliciesTest::notMeEndsOtherSessions() {
    const auto a = harness.createUser(u"security-not-me"_s);
    QVERIFY(a.valid());
    SignedInClient a1(harness, a), a2(harness, a), a3(harness, a);
    QVERIFY(a1.ok() && a2.ok() && a3.ok());
    const RpcArguments args{{u"p_user_id"_s, a.id}};
    const auto reset = await(a1->rpc(u"force_password_reset_for_user"_s, args).execute());
    QVERIFY2(reset.ok(), qPrintable(reset.describe()));
    QVERIFY(!await(a2->auth().refreshSession()).ok());
    QVERIFY(!await(a3->auth().refreshSession()).ok());
    QVERIFY(await(a1->auth().refreshSession()).ok());
    QCOMPARE(rows(u"/rest/v1/session_revocation_requests?user_id=eq."_s + a.id).size(), 1);
}

void AccountSecurityPoliciesTest::supportInbox() {
    const auto u = harness.createUser(u"security-support"_s);
    QVERIFY(u.valid());
    SignedInClient signedIn(harness, u);
    QVERIFY(signedIn.ok());
    const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString ofMarker = u"/rest/v1/support_messages?content=eq."_s + marker;
    const RpcArguments mine{{u"page"_s, u"delete_request"_s},
                            {u"sender_name"_s, u"مستخدم"_s},
                            {u"sender_email"_s, QJsonValue()},
                            {u"content"_s, marker}};
    // Rows come only through the procedure, which takes the sender from the session.
    QVERIFY(
        !await(signedIn->from(u"support_messages"_s)
                   .insert(QJsonObject{{u"page"_s, u"delete_request"_s}, {u"content"_s, marker}})
                   .execute())
             .ok());
    for (int i = 0; i < 5; ++i)
        QVERIFY(await(signedIn->rpc(u"send_support_message"_s, mine).execute()).ok());
    // The sixth within ten minutes is refused.
    QVERIFY(!await(signedIn->rpc(u"send_support_message"_s, mine).execute()).ok());
    const QJsonArray stored = rows(ofMarker);
    QCOMPARE(stored.size(), 5);
    for (const QJsonValue& row : stored)
        QCOMPARE(row.toObject().value(u"sender_id"_s).toString(), u.id);
    // The sender reads nothing back; a visitor may send too.
    const auto read = await(signedIn->from(u"support_messages"_s).select().execute());
    QVERIFY(!read.ok() || read.value->data.toArray().isEmpty());
    auto anon = harness.makeClient();
    const RpcArguments anonymous{{u"page"_s, u"delete_request"_s},
                                 {u"sender_name"_s, u"زائر"_s},
                                 {u"sender_email"_s, QJsonValue()},
                                 {u"content"_s, QString(marker + u"-anon"_s)}};
    QVERIFY(await(anon->rpc(u"send_support_message"_s, anonymous)
                      .header("x-forwarded-for", QUuid::createUuid().toByteArray())
                      .execute())
                .ok());
}

HALVIO_REGISTER_TEST(AccountSecurityPoliciesTest)
#include "account_security_policies_test.moc"
