// Account security through REST, each case with users of its own: a session from an address or
// program the user never trusted raises one sign-in alert, whatever the client says after; no
// other user reads, changes or acts on those rows, nor calls the procedures for the user;
// signing a device out, or "not me", ends the sessions on the server; the support inbox takes
// messages from anyone, keeps the sender from the session and limits repeats.
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/backend/storage/backend_test_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// A random UUID in its 36-character form without braces. Each call gives an id the backend has not
// stored yet, so a case never meets a device left by another case or by an earlier run.
QString newDevice() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The cases act through signed-in clients or raw HTTP and then judge the result by rows read with
// the harness's admin access, since a user's own view may hide what was really stored. QtTest runs
// the slots in the order declared and calls a slot once for each row of its matching _data slot.
class AccountSecurityPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signIn_data();
    void signIn();
    void rowsAndProceduresStayOwn_data();
    void rowsAndProceduresStayOwn();
    void signingADeviceOutEndsItsSessions();
    void notMeEndsOtherSessions();
    void supportInbox();

private:
    // One fixture serves every slot, and rows pile up in it from case to case. Queries therefore
    // filter by the id of a user made in the same case, or by a random marker, and a new query has
    // to do likewise.
    BackendHarness harness;

    // Calls the procedure with the session of `who`, while the user id it names is forUser when
    // given. That split lets one user claim to be another; an empty forUser means the caller. The
    // result says only whether the call succeeded, so what it stored has to be read with rows().
    bool record(SignedInClient& who, const QString& device, const QString& name,
                const QString& forUser = {});
    // Reads as administrator, past the limits of the users under test. A reply that is not a JSON
    // array comes back as an empty one.
    QJsonArray rows(const QString& path) const { return harness.adminRest("GET", path).toArray(); }
};

void AccountSecurityPoliciesTest::initTestCase() {
    // Comes before the first client is made, because the choice of store has to stand before a
    // client can use it.
    halvio::SecureStore::useInMemoryBackend();
    // A failure in initTestCase makes QtTest skip the remaining slots, so without a backend there
    // is one clear message and not a failure from each case.
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

bool AccountSecurityPoliciesTest::record(SignedInClient& who, const QString& device,
                                         const QString& name, const QString& forUser) {
    // Address and location are sent as "Unknown", so a real address found later in an alert or a
    // history row cannot have come from this call.
    const RpcArguments args{{u"p_user_id"_s, forUser.isEmpty() ? who.userId() : forUser},
                            {u"p_ip"_s, u"Unknown"_s},
                            {u"p_device_name"_s, name},
                            {u"p_device_id"_s, device},
                            {u"p_user_agent"_s, QJsonValue::Null},
                            {u"p_location"_s, u"Unknown"_s}};
    return await(who->rpc(u"record_login_attempt"_s, args).execute()).ok();
}

// Each row sets where the second sign-in comes from, what its session then calls itself, and
// whether one alert must follow. For example "a new program" keeps the default address, sends
// another User-Agent, names a new device and expects one alert.
void AccountSecurityPoliciesTest::signIn_data() {
    QTest::addColumn<QString>("from");
    // True makes the test sign in from the same address once more beforehand and trust a device
    // from that session.
    QTest::addColumn<bool>("answeredThereBefore");
    QTest::addColumn<QString>("named"); // what the session then says it is
    QTest::addColumn<bool>("alertsOn");
    QTest::addColumn<bool>("alerted");
    // Expects no alert although the session names a device never seen before: a new device id
    // alone is no reason for one.
    QTest::newRow("the first session's address and program")
        << u"same"_s << false << u"a new device"_s << true << false;
    QTest::newRow("a new address, straight to the auth endpoint")
        << u"new address"_s << false << u"nothing"_s << true << true;
    QTest::newRow("a new program")
        << u"new program"_s << false << u"a new device"_s << true << true;
    QTest::newRow("a new address forwarded by the trusted proxy")
        << u"proxy"_s << false << u"a new device"_s << true << true;
    // The opposite case: the session gives the id of a device already trusted, and the alert must
    // come all the same, because that id is only the client's word.
    QTest::newRow("a new address naming the owner's trusted device")
        << u"new address"_s << false << u"the trusted device"_s << true << true;
    // Matches the row of a new address with a new device except for the user's setting, so the
    // setting alone accounts for the missing alert.
    QTest::newRow("a new address with alerts off")
        << u"new address"_s << false << u"a new device"_s << false << false;
    QTest::newRow("a place answered \"it was me\" before")
        << u"new address"_s << true << u"a new device"_s << true << false;
}

// The alert comes from the session's creation, whichever program signs in and whatever it
// says of itself afterwards; a place stops raising alerts only by the owner's answer there.
void AccountSecurityPoliciesTest::signIn() {
    QFETCH(QString, from);
    QFETCH(bool, answeredThereBefore);
    QFETCH(QString, named);
    QFETCH(bool, alertsOn);
    QFETCH(bool, alerted);
    // The sign-in under test needs its own source address and headers for each request, which
    // sendRaw takes as arguments.
    BackendTestClient raw;
    QVERIFY(raw.valid());
    const auto a = harness.createUser(u"security-alert"_s);
    QVERIFY(a.valid());
    // This sign-in creates the user's first session. Its history row supplies the program name
    // that the later raw requests copy.
    SignedInClient owner(harness, a);
    QVERIFY2(owner.ok(), qPrintable(owner.error()));
    const QString ownDevice = newDevice();
    QVERIFY(record(owner, ownDevice, u"حاسوب المكتب"_s));
    const QString devicesOfA = u"/rest/v1/known_devices?user_id=eq."_s + a.id;
    // Named is not trusted: only the owner's answer trusts a device.
    QCOMPARE(rows(devicesOfA + u"&is_trusted=eq.true"_s).size(), 0);
    // Runs only after the check that nothing is trusted yet. From here the owner has exactly one
    // trusted device, the base for the count of 1 or 2 at the end.
    const RpcArguments trust{{u"p_device_id"_s, ownDevice}};
    QVERIFY(await(owner->rpc(u"trust_device"_s, trust).execute()).ok());
    // Has to be stored before the second sign-in, since the alert is raised when the session is
    // created and a later change would come too late.
    if (!alertsOn)
        harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                          QJsonObject{{u"user_id"_s, a.id}, {u"login_alerts_enabled"_s, false}});

    const QHostAddress elsewhere(0x7f000000u |
                                 (1u + QRandomGenerator::global()->bounded(250u)) << 16 |
                                 (1u + QRandomGenerator::global()->bounded(250u)) << 8 |
                                 (2u + QRandomGenerator::global()->bounded(250u)));
    // Only what the row changes differs from the owner's first session.
    const QJsonArray first = rows(u"/rest/v1/login_history?select=user_agent&user_id=eq."_s + a.id);
    // One row, although the owner both signed in and recorded a device: naming a device adds no
    // history row of its own.
    QCOMPARE(first.size(), 1);
    // Reusing the stored User-Agent makes the raw request look like the owner's usual program, so
    // in the other rows an alert cannot be put down to a changed program.
    const QByteArray program = from == u"new program"_s
                                   ? QByteArray("sign-in-script/1.0")
                                   : first.first()[u"user_agent"_s].toString().toUtf8();
    // Only the "new address" rows send from the random address; the others pass a null
    // QHostAddress.
    const QHostAddress source = from == u"new address"_s ? elsewhere : QHostAddress();
    // The proxy adds the caller last; what the caller put before it counts for nothing.
    const QString forwarded = u"203.0.113.%1"_s.arg(1 + QRandomGenerator::global()->bounded(250));
    // These headers go with every raw sign-in of the row, the earlier one included, so both look
    // like the same program at the same place.
    QHash<QByteArray, QByteArray> headers{{"Content-Type", "application/json"},
                                          {"User-Agent", program}};
    if (from == u"proxy"_s)
        headers.insert("X-Forwarded-For", "127.0.0.1, " + forwarded.toUtf8());
    // Each call is a password sign-in that opens a new session. A refused sign-in has no
    // access_token in its reply and gives an empty string, which the callers check before using
    // it.
    const auto signInRaw = [&] {
        const QJsonObject credentials{{u"email"_s, a.email}, {u"password"_s, a.password}};
        const auto reply = raw.sendRaw("POST", "/auth/v1/token?grant_type=password",
                                       QJsonDocument(credentials).toJson(QJsonDocument::Compact),
                                       raw.backend().anonKey, headers, source);
        return reply.json()[u"access_token"_s].toString();
    };
    // Runs a procedure under the given token, so the backend ties it to that raw session and not
    // to the owner's client. Integer division accepts the whole 2xx range: 204 / 100 is 2, while
    // 403 / 100 is 4.
    const auto callAs = [&](const QString& token, const QString& procedure,
                            const QJsonObject& args) {
        return raw.sendJson("POST", u"/rest/v1/rpc/"_s + procedure, QJsonDocument(args), token)
                       .status /
                   100 ==
               2;
    };
    const QString alertsOfA =
        u"/rest/v1/notifications?type=eq.login_alert&receiver_id=eq."_s + a.id;
    if (answeredThereBefore) {
        // The owner signed in there once, was asked, and answered on that device.
        const QString earlier = signInRaw();
        QVERIFY(!earlier.isEmpty());
        // A second device beside ownDevice, trusted below, which is why the last check expects 2
        // trusted devices in this row.
        const QString there = newDevice();
        QVERIFY(callAs(earlier, u"record_login_attempt"_s,
                       {{u"p_user_id"_s, a.id},
                        {u"p_ip"_s, u"Unknown"_s},
                        {u"p_device_name"_s, u"حاسوب المنزل"_s},
                        {u"p_device_id"_s, there}}));
        // Sent with the earlier session's token, because the answer has to come from the place it
        // is about. Sent from the owner's first client, it would speak for the usual address.
        QVERIFY(callAs(earlier, u"trust_device"_s, {{u"p_device_id"_s, there}}));
    }
    // Counted after the earlier sign-in, which may have raised an alert itself. Only the
    // difference is judged: with one alert before and still one after, the new sign-in added 0.
    const qsizetype alertsBefore = rows(alertsOfA).size();

    QString token;
    std::unique_ptr<SignedInClient> again;
    // This row repeats the sign-in with the same kind of client as the first, so address and
    // program match without being set by hand.
    if (from == u"same"_s) {
        again = std::make_unique<SignedInClient>(harness, a);
        QVERIFY(again->ok());
        QVERIFY(record(*again, newDevice(), u"حاسوب المكتب"_s));
    } else {
        // With "nothing" the session makes no further call, so an alert found afterwards can only
        // come from the sign-in itself.
        token = signInRaw();
        QVERIFY2(!token.isEmpty(), "the sign-in was refused");
        if (named != u"nothing"_s)
            QVERIFY(callAs(
                token, u"record_login_attempt"_s,
                {{u"p_user_id"_s, a.id},
                 {u"p_ip"_s, u"Unknown"_s},
                 {u"p_device_name"_s, u"جهاز آخر"_s},
                 {u"p_device_id"_s, named == u"the trusted device"_s ? ownDevice : newDevice()}}));
    }
    // Read after the device was named, since the alert must by then carry the name that the later
    // call gave.
    const QJsonArray alerts = rows(alertsOfA);
    QCOMPARE(alerts.size() - alertsBefore, alerted ? 1 : 0);
    // In every row that expects an alert answeredThereBefore is false, so no earlier raw sign-in
    // has added one that first() could pick up instead.
    if (alerted) {
        // The alert names where the session came from, and the device it then named.
        const QJsonObject data = alerts.first().toObject().value(u"data"_s).toObject();
        // In the "new program" row source is null and its text empty, so there is no chosen
        // address to compare with.
        if (from != u"new program"_s)
            QCOMPARE(data.value(u"ip"_s).toString(),
                     from == u"proxy"_s ? forwarded : source.toString());
        // Holds for the trusted device's id too: it was first recorded under another name, and the
        // alert must show the name given by the new session.
        if (named != u"nothing"_s)
            QCOMPARE(data.value(u"device_name"_s).toString(), u"جهاز آخر"_s);
    }
    // Each session's history row, written when the session began, has its address.
    for (const QJsonValue& row : rows(u"/rest/v1/login_history?user_id=eq."_s + a.id))
        QVERIFY(!row.toObject().value(u"ip_address"_s).toString().isEmpty());
    // Naming a device trusts nothing new; the owner's device stays as the owner left it.
    QCOMPARE(rows(devicesOfA + u"&is_trusted=eq.true"_s).size(), answeredThereBefore ? 2 : 1);
}

// Each string is both the row's name and the key that picks a branch in the test, so the two lists
// have to match word for word.
void AccountSecurityPoliciesTest::rowsAndProceduresStayOwn_data() {
    QTest::addColumn<QString>("attempt");
    for (const char* attempt :
         {"read devices", "read history", "delete devices", "write history", "record for A",
          "revoke others of A", "revocation request for A", "reset for A", "trust a device of A",
          "revoke a device of A", "write the settings of A", "make self administrator"})
        QTest::newRow(attempt) << QString::fromLatin1(attempt);
}

// A has one recorded device and an open session; B, signed in as an ordinary user, makes one
// attempt. Each branch reduces its result to `refused`, judged by the reply, by the stored rows,
// or by both where either alone could mislead.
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
    // Taken before the attempt and compared for equality, so the check does not depend on how many
    // rows signing in writes.
    const qsizetype historyBefore = rows(historyOfA).size();

    bool refused = true;
    if (attempt == u"read devices") {
        const auto r =
            await(cb->from(u"known_devices"_s).select().eq(u"user_id"_s, a.id).execute());
        // Row-level security usually hides rows without reporting an error, so an empty list
        // counts as a refusal just as a failed call does.
        refused = !r.ok() || r.value->data.toArray().isEmpty();
    } else if (attempt == u"read history") {
        const auto r =
            await(cb->from(u"login_history"_s).select().eq(u"user_id"_s, a.id).execute());
        refused = !r.ok() || r.value->data.toArray().isEmpty();
    } else if (attempt == u"delete devices") {
        (void)await(cb->from(u"known_devices"_s).remove().eq(u"user_id"_s, a.id).execute());
        // A delete that matches no visible row still succeeds in PostgREST, so the reply proves
        // nothing; the one device recorded above must still be there.
        refused = rows(devicesOfA).size() == 1;
    } else if (attempt == u"write history") {
        const QJsonObject row{{u"user_id"_s, a.id}, {u"device_name"_s, u"مزيف"_s}};
        // Both are needed: the insert must fail, and the failed insert must have left no row.
        refused = !await(cb->from(u"login_history"_s).insert(row).execute()).ok() &&
                  rows(historyOfA).size() == historyBefore;
    } else if (attempt == u"record for A") {
        refused = !record(cb, newDevice(), u"مزيف"_s, a.id) && rows(devicesOfA).size() == 1;
    } else if (attempt == u"revoke others of A") {
        // Names a device A really has, so a refusal cannot be put down to an unknown id.
        const RpcArguments args{{u"p_user_id"_s, a.id}, {u"p_device_id"_s, device}};
        refused = !await(cb->rpc(u"revoke_other_devices"_s, args).execute()).ok();
    } else if (attempt == u"revocation request for A") {
        const RpcArguments args{
            {u"p_user_id"_s, a.id}, {u"p_device_id"_s, device}, {u"p_revoke_all_except"_s, true}};
        refused = !await(cb->rpc(u"create_session_revocation_request"_s, args).execute()).ok() &&
                  rows(u"/rest/v1/session_revocation_requests?user_id=eq."_s + a.id).isEmpty();
    } else if (attempt == u"reset for A") {
        const RpcArguments args{{u"p_user_id"_s, a.id}};
        // Only the reply is judged here. If the call had ended A's session all the same, the
        // refresh at the end of the test would fail.
        refused = !await(cb->rpc(u"force_password_reset_for_user"_s, args).execute()).ok();
    } else if (attempt == u"trust a device of A") {
        // A second device of A, untrusted, stays so for B's call.
        SignedInClient again(harness, a);
        QVERIFY(again.ok());
        const QString second = newDevice();
        QVERIFY(record(again, second, u"جهاز ثان"_s));
        // The procedure takes no user id, only the device's, so B can name A's device without
        // claiming to be A.
        const RpcArguments args{{u"p_device_id"_s, second}};
        (void)await(cb->rpc(u"trust_device"_s, args).execute());
        // One match means the row still exists and is still untrusted; a deleted or a trusted
        // device would both give 0.
        refused = rows(devicesOfA + u"&is_trusted=eq.false&device_id=eq."_s + second).size() == 1;
    } else if (attempt == u"revoke a device of A") {
        const RpcArguments args{{u"p_device_id"_s, device}};
        (void)await(cb->rpc(u"revoke_device"_s, args).execute());
        refused = rows(devicesOfA).size() == 1;
    } else if (attempt == u"write the settings of A") {
        const QJsonObject row{{u"user_id"_s, a.id}, {u"login_alerts_enabled"_s, false}};
        (void)await(cb->from(u"user_settings"_s).upsert(row).execute());
        const QJsonArray stored = rows(u"/rest/v1/user_settings?user_id=eq."_s + a.id);
        // No stored row is fine, and so is any value but false. Only a stored false shows that B's
        // write reached A's settings.
        refused = stored.isEmpty() ||
                  stored.first().toObject().value(u"login_alerts_enabled"_s) != QJsonValue(false);
    } else if (attempt == u"make self administrator") {
        (void)await(cb->from(u"profiles"_s)
                        .update(QJsonObject{{u"is_admin"_s, true}})
                        .eq(u"id"_s, b.id)
                        .execute());
        const QJsonArray me = rows(u"/rest/v1/profiles?select=is_admin&id=eq."_s + b.id);
        // B may well be allowed to update other columns of this row, so the flag itself is read
        // back. An empty reply counts as a failure, as it would say nothing about the flag.
        refused = !me.isEmpty() && !me.first().toObject().value(u"is_admin"_s).toBool();
    }
    QVERIFY2(refused, qPrintable(attempt));
    // A's session still stands.
    QVERIFY(await(ca->auth().refreshSession()).ok());
}

void AccountSecurityPoliciesTest::signingADeviceOutEndsItsSessions() {
    const auto a = harness.createUser(u"security-revoke"_s);
    QVERIFY(a.valid());
    // Two sign-ins of one user give two separate sessions, one to act from and one to be ended.
    SignedInClient a1(harness, a), a2(harness, a);
    QVERIFY(a1.ok() && a2.ok());
    const QString mine = newDevice(), other = newDevice();
    // Each device is recorded from its own client, so that revoking `other` has a session to end,
    // namely that of a2.
    QVERIFY(record(a1, mine, u"هنا"_s));
    QVERIFY(record(a2, other, u"هناك"_s));
    const RpcArguments args{{u"p_device_id"_s, other}};
    const auto out = await(a1->rpc(u"revoke_device"_s, args).execute());
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    // A refresh has to go to the auth server, which knows whether the session still exists. An
    // access token already issued would prove little, as it can stay valid until it expires.
    QVERIFY(!await(a2->auth().refreshSession()).ok());
    QVERIFY(await(a1->auth().refreshSession()).ok());
    QCOMPARE(rows(u"/rest/v1/known_devices?user_id=eq."_s + a.id).size(), 1);
    // A device that is not there: the caller hears so.
    QVERIFY(!await(a1->rpc(u"revoke_device"_s, args).execute()).ok());
}

// No devices are recorded here: the procedure gets only the user id and must still end a2 and a3
// while sparing the session that called it.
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
    // One request stands for the whole action, although two sessions were ended.
    QCOMPARE(rows(u"/rest/v1/session_revocation_requests?user_id=eq."_s + a.id).size(), 1);
}

void AccountSecurityPoliciesTest::supportInbox() {
    const auto u = harness.createUser(u"security-support"_s);
    QVERIFY(u.valid());
    SignedInClient signedIn(harness, u);
    QVERIFY(signedIn.ok());
    // Used as the message text, so this run's rows can be found among those of other runs.
    const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString ofMarker = u"/rest/v1/support_messages?content=eq."_s + marker;
    // No sender id is passed. The stored rows are checked for it below, so it can only have come
    // from the session.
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
    // Uses up the whole allowance. The refused insert above must not have counted, or the fifth
    // call would fail.
    for (int i = 0; i < 5; ++i)
        QVERIFY(await(signedIn->rpc(u"send_support_message"_s, mine).execute()).ok());
    // The sixth within ten minutes is refused.
    QVERIFY(!await(signedIn->rpc(u"send_support_message"_s, mine).execute()).ok());
    // Exactly 5 also shows that neither the direct insert nor the sixth call left a row behind.
    const QJsonArray stored = rows(ofMarker);
    QCOMPARE(stored.size(), 5);
    for (const QJsonValue& row : stored)
        QCOMPARE(row.toObject().value(u"sender_id"_s).toString(), u.id);
    // The sender reads nothing back; a visitor may send too.
    const auto read = await(signedIn->from(u"support_messages"_s).select().execute());
    // An error and an empty list are both accepted; what matters is that not even the sender's own
    // five messages come back.
    QVERIFY(!read.ok() || read.value->data.toArray().isEmpty());
    // This client never signs in, so the call is made as a visitor.
    auto anon = harness.makeClient();
    // The "-anon" ending keeps the visitor's text apart from the signed-in user's messages, since
    // the filter on the marker matches whole values.
    const RpcArguments anonymous{{u"page"_s, u"delete_request"_s},
                                 {u"sender_name"_s, u"زائر"_s},
                                 {u"sender_email"_s, QJsonValue()},
                                 {u"content"_s, QString(marker + u"-anon"_s)}};
    // The header carries a new value each run, so a limit counted by it starts from zero however
    // often the test is repeated.
    QVERIFY(await(anon->rpc(u"send_support_message"_s, anonymous)
                      .header("x-forwarded-for", QUuid::createUuid().toByteArray())
                      .execute())
                .ok());
}

// The class is defined in a .cpp file, so the .moc include below is needed: it brings in the
// meta-object code for Q_OBJECT through which QtTest finds the slots.
HALVIO_REGISTER_TEST(AccountSecurityPoliciesTest)
#include "account_security_policies_test.moc"
