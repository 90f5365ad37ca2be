// What a signed-in user tries against other people's addresses and names.
#include "tests/backend/storage/backend_test_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Checks over REST that a profile's email follows its account and that user names clash regardless
// of case. newAccount makes a user and reads back the address the auth service holds for it; a
// test then acts with one account's token against another account, and judges the result by a
// lookup or by the reply to the write. Bodies pass through json, which writes compact text. The
// tests share one client, so initTestCase must find it valid before they can run.
QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Covers plain JSON writes; the upserts list their headers themselves because they also need
// Prefer.
const QHash<QByteArray, QByteArray> kJson{{"Content-Type", "application/json"}};

} // namespace

class ProfileRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void profileEmailComesFromTheAccountOnly_data();
    void profileEmailComesFromTheAccountOnly();
    void userNamesIgnoreCase();

private:
    struct Account {
        BackendTestClient::User user;
        QString email;
    };
    Account newAccount();
    BackendTestClient::Reply rpc(const QString& name, const QJsonObject& args,
                                 const QString& token);
    BackendTestClient m_client;
};

void ProfileRulesTest::initTestCase() {
    QVERIFY2(m_client.valid(), "no backend fixture");
}

ProfileRulesTest::Account ProfileRulesTest::newAccount() {
    const BackendTestClient::User u = m_client.newUser();
    // The path names no user: the token alone decides whose address comes back.
    const auto me = m_client.send("GET", u"/auth/v1/user"_s, {}, u.token);
    return {u, me.json()[u"email"_s].toString()};
}

BackendTestClient::Reply ProfileRulesTest::rpc(const QString& name, const QJsonObject& args,
                                               const QString& token) {
    return m_client.send("POST", u"/rest/v1/rpc/"_s + name, json(args), token, kJson);
}

void ProfileRulesTest::profileEmailComesFromTheAccountOnly_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("update") << u"update"_s;
    QTest::newRow("upsert") << u"upsert"_s;
}

void ProfileRulesTest::profileEmailComesFromTheAccountOnly() {
    QFETCH(QString, how);
    const Account victim = newAccount(), eve = newAccount(), reader = newAccount();
    // The id is Eve's own, so the upsert merges into her own profile and only the address is
    // foreign.
    const QJsonObject claim{{u"id"_s, eve.user.id}, {u"email"_s, victim.email}};
    const auto written =
        how == u"update"_s
            ? m_client.send("PATCH", u"/rest/v1/profiles?id=eq."_s + eve.user.id,
                            json({{u"email"_s, victim.email}}), eve.user.token, kJson)
            : m_client.send("POST", u"/rest/v1/profiles?on_conflict=id"_s, json(claim),
                            eve.user.token,
                            {{"Content-Type", "application/json"},
                             {"Prefer", "resolution=merge-duplicates"}});
    // The write must succeed: the foreign address is to be ignored, not answered with an error.
    QVERIFY2(written.status < 300, written.body.constData());
    // The victim shows the address, so a lookup finds whoever truly holds it.
    const auto shown = m_client.send(
        "POST", u"/rest/v1/user_settings?on_conflict=user_id"_s,
        json({{u"user_id"_s, victim.user.id}, {u"show_email"_s, true}}),
        m_client.backend().serviceKey,
        {{"Content-Type", "application/json"}, {"Prefer", "resolution=merge-duplicates"}});
    QVERIFY2(shown.status < 300, shown.body.constData());
    // The reader is a third account, so neither party is looking up itself.
    const QJsonArray found =
        rpc(u"find_profile_by_email"_s, {{u"p_email"_s, victim.email}}, reader.user.token)
            .json()
            .array();
    // Two rows would mean Eve's claim took hold beside the victim's.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0][u"id"_s].toString(), victim.user.id);
    const auto own =
        m_client.send("GET", u"/rest/v1/profile_private?select=email"_s, {}, eve.user.token);
    // Compared with the address read before the write.
    QCOMPARE(own.json().array().first()[u"email"_s].toString(), eve.email);
}

void ProfileRulesTest::userNamesIgnoreCase() {
    const Account alice = newAccount(), eve = newAccount();
    // Ten hex digits keep runs apart, and the letters of Case_ make both variants differ from the
    // stored name even if the digits hold no letter: Case_12 gives case_12 and CASE_12.
    const QString name = u"Case_"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
    QCOMPARE(m_client
                 .send("PATCH", u"/rest/v1/profiles?id=eq."_s + alice.user.id,
                       json({{u"username"_s, name}}), alice.user.token, kJson)
                 .status,
             204);
    for (const QString& other : {name.toLower(), name.toUpper()}) {
        QCOMPARE(rpc(u"is_username_available"_s, {{u"p_username"_s, other}}, {}).body,
                 QByteArray("false"));
        const auto taken = m_client.send("PATCH", u"/rest/v1/profiles?id=eq."_s + eve.user.id,
                                         json({{u"username"_s, other}}), eve.user.token, kJson);
        // 409 is a conflict, so the refusal concerns the taken name, not Eve's rights.
        QCOMPARE(taken.status, 409);
    }
}

QTEST_GUILESS_MAIN(ProfileRulesTest)
#include "profile_rules_test.moc"
