// What an attacker holding the public key or an account of their own tries against /auth/v1
// and /functions/v1.
#include "tests/backend/storage/backend_test_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString freshEmail(const QString& tag) {
    return tag + u"-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12) + u"@example.com"_s;
}

QJsonDocument obj(const QJsonObject& o) {
    return QJsonDocument(o);
}

} // namespace

class AuthAttacksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void earlySignUpPasswordNeverOpensTheAccount_data();
    void earlySignUpPasswordNeverOpensTheAccount();

private:
    BackendTestClient::Reply signUp(const QString& email, const QString& password);
    BackendTestClient::Reply signIn(const QString& email, const QString& password);
    QJsonObject lastMessage(const QString& email);

    BackendTestClient m_client;
};

void AuthAttacksTest::initTestCase() {
    QVERIFY2(m_client.valid(), "no backend fixture");
}

BackendTestClient::Reply AuthAttacksTest::signUp(const QString& email, const QString& password) {
    return m_client.sendJson("POST", u"/auth/v1/signup"_s,
                             obj({{u"email"_s, email}, {u"password"_s, password}}));
}

BackendTestClient::Reply AuthAttacksTest::signIn(const QString& email, const QString& password) {
    return m_client.sendJson("POST", u"/auth/v1/token?grant_type=password"_s,
                             obj({{u"email"_s, email}, {u"password"_s, password}}));
}

QJsonObject AuthAttacksTest::lastMessage(const QString& email) {
    const auto r = m_client.send("GET",
                                 u"/auth/v1/admin/outbox?email="_s +
                                     QString::fromLatin1(QUrl::toPercentEncoding(email)),
                                 {}, m_client.backend().serviceKey);
    const QJsonArray list = r.json().array();
    return list.isEmpty() ? QJsonObject{} : list.first().toObject();
}

void AuthAttacksTest::earlySignUpPasswordNeverOpensTheAccount_data() {
    QTest::addColumn<QString>("proof");
    QTest::addColumn<bool>("victimSetsPassword");
    QTest::newRow("sign-up code") << u"code"_s << true;
    QTest::newRow("sign-up link") << u"link"_s << true;
    QTest::newRow("sign-in code of the unconfirmed address") << u"otp"_s << false;
}

void AuthAttacksTest::earlySignUpPasswordNeverOpensTheAccount() {
    QFETCH(QString, proof);
    QFETCH(bool, victimSetsPassword);
    const QString victim = freshEmail(u"victim"_s);
    const QString attackerPassword = u"attacker-pass-1"_s;
    const QString victimPassword = u"victim-pass-2"_s;
    QCOMPARE(signUp(victim, attackerPassword).status, 200);
    // Before the address is proven the early password is only "not confirmed".
    QCOMPARE(signIn(victim, attackerPassword).json()[u"code"_s].toString(),
             u"email_not_confirmed"_s);

    if (proof == u"otp"_s)
        QCOMPARE(m_client.sendJson("POST", u"/auth/v1/otp"_s, obj({{u"email"_s, victim}})).status,
                 200);
    else
        QCOMPARE(signUp(victim, victimPassword).status, 200);
    const QJsonObject mail = lastMessage(victim);
    BackendTestClient::Reply confirmed;
    if (proof == u"link"_s)
        confirmed = m_client.send("GET", u"/auth/v1/verify?type=signup&token="_s +
                                             mail[u"token_hash"_s].toString());
    else
        confirmed =
            m_client.sendJson("POST", u"/auth/v1/verify"_s,
                              obj({{u"email"_s, victim},
                                   {u"token"_s, mail[u"code"_s].toString()},
                                   {u"type"_s, proof == u"otp"_s ? u"email"_s : u"signup"_s}}));
    QCOMPARE(confirmed.status, 200);
    QVERIFY(!confirmed.json()[u"access_token"_s].toString().isEmpty());

    const auto attacker = signIn(victim, attackerPassword);
    QCOMPARE(attacker.status, 400);
    QCOMPARE(attacker.json()[u"code"_s].toString(), u"invalid_credentials"_s);
    QCOMPARE(signIn(victim, victimPassword).status, victimSetsPassword ? 200 : 400);
}

QTEST_GUILESS_MAIN(AuthAttacksTest)
#include "auth_attacks_test.moc"
