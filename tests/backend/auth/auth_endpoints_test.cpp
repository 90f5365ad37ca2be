// /auth/v1 and /functions/v1 of a running halvio-backend, over loopback HTTP.
#include "backend/server/auth_totp.h"
#include "tests/support/test_backend.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

using halvio::backend::AuthTotp;

namespace {

struct Reply {
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;
    QJsonObject obj() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray arr() const { return QJsonDocument::fromJson(body).array(); }
    QString str(const char* key) const { return obj().value(QLatin1String(key)).toString(); }
};

QJsonObject claimsOf(const QString& jwt) {
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

QStringList amrMethods(const QString& jwt) {
    QStringList out;
    for (const auto& v : claimsOf(jwt).value(u"amr"_qs).toArray())
        out << v.toObject().value(u"method"_qs).toString();
    return out;
}

QString uniqueEmail(const QString& tag) {
    return tag + u"-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(12) + u"@example.com"_qs;
}

} // namespace

class AuthEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void signUpConfirmsByCode();
    void signUpRejects_data();
    void signUpRejects();
    void passwordGrant();
    void wrongPasswordAndUnknownEmailLookAlike();
    void refreshRotatesAndReuseEndsTheSession();
    void logoutScopes_data();
    void logoutScopes();
    void userEndpointsNeedAValidToken_data();
    void userEndpointsNeedAValidToken();
    void totpRaisesTheSessionToAal2();
    void recoverySignsInAndPasswordChanges();
    void pkceLinkGivesASingleUseCode();
    void implicitLinkPutsTokensInTheFragment();
    void codeDiesAfterRepeatedWrongGuesses();
    void updateUserMergesMetadataAndConfirmsNewEmail();
    void adminEndpointsNeedTheServiceKey_data();
    void adminEndpointsNeedTheServiceKey();
    void adminManagesUsers();
    void sendPushRecordsOnlyForTheCaller();
    void roomTokenIsForTheCallerOnly();

private:
    Reply request(const QByteArray& method, const QString& path, const QJsonValue& body = {},
                  const QString& bearer = {}, const QString& apiKey = {});
    Reply admin(const QByteArray& method, const QString& path, const QJsonValue& body = {}) {
        return request(method, path, body, m_backend.serviceKey, m_backend.serviceKey);
    }
    QString createUser(const QString& email, const QString& password, const QJsonObject& meta = {});
    QJsonObject signIn(const QString& email, const QString& password);
    QJsonObject lastMessage(const QString& email);

    halvio::test::TestBackend m_backend;
    QNetworkAccessManager m_nam;
};

Reply AuthEndpointsTest::request(const QByteArray& method, const QString& path,
                                 const QJsonValue& body, const QString& bearer,
                                 const QString& apiKey) {
    QNetworkRequest req(QUrl(m_backend.url + path));
    const QString key = apiKey.isEmpty() ? m_backend.anonKey : apiKey;
    req.setRawHeader("apikey", key.toUtf8());
    req.setRawHeader("Authorization", "Bearer " + (bearer.isEmpty() ? key : bearer).toUtf8());
    req.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    QByteArray payload;
    if (!body.isUndefined() && !body.isNull()) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json;charset=UTF-8"_qs);
        payload = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                  : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    }
    QNetworkReply* reply = m_nam.sendCustomRequest(req, method, payload);
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    for (const auto& h : reply->rawHeaderPairs())
        r.headers.insert(h.first.toLower(), h.second);
    reply->abort();
    reply->deleteLater();
    return r;
}

QString AuthEndpointsTest::createUser(const QString& email, const QString& password,
                                      const QJsonObject& meta) {
    const Reply r = admin("POST", u"/auth/v1/admin/users"_qs,
                          QJsonObject{{u"email"_qs, email},
                                      {u"password"_qs, password},
                                      {u"email_confirm"_qs, true},
                                      {u"user_metadata"_qs, meta}});
    if (r.status != 200)
        qWarning() << "admin create failed" << r.status << r.body;
    return r.str("id");
}

QJsonObject AuthEndpointsTest::signIn(const QString& email, const QString& password) {
    const Reply r = request("POST", u"/auth/v1/token?grant_type=password"_qs,
                            QJsonObject{{u"email"_qs, email}, {u"password"_qs, password}});
    return r.status == 200 ? r.obj() : QJsonObject{};
}

QJsonObject AuthEndpointsTest::lastMessage(const QString& email) {
    const Reply r = admin("GET", u"/auth/v1/admin/outbox?email="_qs +
                                     QString::fromLatin1(QUrl::toPercentEncoding(email)));
    const QJsonArray list = r.arr();
    return list.isEmpty() ? QJsonObject{} : list.first().toObject();
}

void AuthEndpointsTest::initTestCase() {
    m_backend = halvio::test::testBackend();
    QVERIFY2(m_backend.valid(), "the backend fixture did not start");
    QVERIFY(!m_backend.serviceKey.isEmpty());
}

void AuthEndpointsTest::signUpConfirmsByCode() {
    const QString email = uniqueEmail(u"signup"_qs);
    const Reply up = request("POST", u"/auth/v1/signup"_qs,
                             QJsonObject{{u"email"_qs, email.toUpper()},
                                         {u"password"_qs, u"S3cret!pass"_qs},
                                         {u"data"_qs, QJsonObject{{u"name"_qs, u"سارة"_qs}}}});
    QCOMPARE(up.status, 200);
    QCOMPARE(up.headers.value("x-supabase-api-version"), QByteArray("2024-01-01"));
    QVERIFY(!up.obj().contains(u"access_token"_qs)); // confirmation first
    QCOMPARE(up.str("email"), email);
    QVERIFY(!up.obj().value(u"confirmation_sent_at"_qs).isNull());
    QCOMPARE(up.obj().value(u"user_metadata"_qs).toObject().value(u"name"_qs).toString(),
             u"سارة"_qs);

    const Reply early =
        request("POST", u"/auth/v1/token?grant_type=password"_qs,
                QJsonObject{{u"email"_qs, email}, {u"password"_qs, u"S3cret!pass"_qs}});
    QCOMPARE(early.status, 400);
    QCOMPARE(early.str("code"), u"email_not_confirmed"_qs);

    const QJsonObject mail = lastMessage(email);
    QCOMPARE(mail.value(u"kind"_qs).toString(), u"signup"_qs);
    const QString code = mail.value(u"code"_qs).toString();
    QCOMPARE(code.size(), 6);
    QVERIFY(mail.value(u"body"_qs).toString().contains(code));

    const QString wrong = code == u"000000"_qs ? u"000001"_qs : u"000000"_qs;
    const Reply bad = request(
        "POST", u"/auth/v1/verify"_qs,
        QJsonObject{{u"email"_qs, email}, {u"token"_qs, wrong}, {u"type"_qs, u"signup"_qs}});
    QCOMPARE(bad.status, 403);
    QCOMPARE(bad.str("code"), u"otp_expired"_qs);

    const QJsonObject verifyBody{
        {u"email"_qs, email}, {u"token"_qs, code}, {u"type"_qs, u"signup"_qs}};
    const Reply ok = request("POST", u"/auth/v1/verify"_qs, verifyBody);
    QCOMPARE(ok.status, 200);
    const QJsonObject session = ok.obj();
    QVERIFY(!session.value(u"refresh_token"_qs).toString().isEmpty());
    QCOMPARE(session.value(u"expires_in"_qs).toInt(), 3600);
    const QJsonObject user = session.value(u"user"_qs).toObject();
    QVERIFY(!user.value(u"email_confirmed_at"_qs).isNull());
    QCOMPARE(claimsOf(session.value(u"access_token"_qs).toString()).value(u"sub"_qs).toString(),
             user.value(u"id"_qs).toString());

    // Single use.
    QCOMPARE(request("POST", u"/auth/v1/verify"_qs, verifyBody).status, 403);
    // Confirmed now: password sign-in works, and signing up again (answered as for a new
    // address) changes nothing of the account.
    QVERIFY(!signIn(email, u"S3cret!pass"_qs).isEmpty());
    const Reply again =
        request("POST", u"/auth/v1/signup"_qs,
                QJsonObject{{u"email"_qs, email}, {u"password"_qs, u"other-pass"_qs}});
    QCOMPARE(again.status, 200);
    QVERIFY(again.str("id") != user.value(u"id"_qs).toString());
    QVERIFY(!signIn(email, u"S3cret!pass"_qs).isEmpty());
    QVERIFY(signIn(email, u"other-pass"_qs).isEmpty());
}

void AuthEndpointsTest::signUpRejects_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const QString good = uniqueEmail(u"reject"_qs);
    QTest::newRow("invalid address")
        << u"not-an-address"_qs << u"S3cret!pass"_qs << QString() << 400 << u"validation_failed"_qs;
    QTest::newRow("short password")
        << good << u"12345"_qs << QString() << 422 << u"weak_password"_qs;
    QTest::newRow("foreign redirect")
        << good << u"S3cret!pass"_qs << u"?redirect_to=https%3A%2F%2Fevil.example%2F"_qs << 400
        << u"validation_failed"_qs;
}

void AuthEndpointsTest::signUpRejects() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, code);
    const Reply r = request("POST", u"/auth/v1/signup"_qs + query,
                            QJsonObject{{u"email"_qs, email}, {u"password"_qs, password}});
    QCOMPARE(r.status, status);
    QCOMPARE(r.str("code"), code);
    QVERIFY(!r.str("message").isEmpty());
    if (code == u"weak_password"_qs)
        QCOMPARE(r.obj().value(u"weak_password"_qs).toObject().value(u"reasons"_qs).toArray(),
                 QJsonArray{u"length"_qs});
    QVERIFY(lastMessage(email).isEmpty()); // nothing was sent
}

void AuthEndpointsTest::passwordGrant() {
    const QString email = uniqueEmail(u"password"_qs);
    const QString id = createUser(email, u"S3cret!pass"_qs);
    QVERIFY(!id.isEmpty());
    const Reply r = request("POST", u"/auth/v1/token?grant_type=password"_qs,
                            QJsonObject{{u"email"_qs, QString(u"  "_qs + email.toUpper())},
                                        {u"password"_qs, u"S3cret!pass"_qs},
                                        {u"gotrue_meta_security"_qs, QJsonObject{}}});
    QCOMPARE(r.status, 200);
    QCOMPARE(r.str("token_type"), u"bearer"_qs);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(qAbs(r.obj().value(u"expires_at"_qs).toInteger() - (now + 3600)) < 30);
    const QJsonObject claims = claimsOf(r.str("access_token"));
    QCOMPARE(claims.value(u"sub"_qs).toString(), id);
    QCOMPARE(claims.value(u"role"_qs).toString(), u"authenticated"_qs);
    QCOMPARE(claims.value(u"aud"_qs).toString(), u"authenticated"_qs);
    QCOMPARE(claims.value(u"aal"_qs).toString(), u"aal1"_qs);
    QCOMPARE(claims.value(u"email"_qs).toString(), email);
    QCOMPARE(claims.value(u"iss"_qs).toString(), m_backend.url + u"/auth/v1"_qs);
    QCOMPARE(amrMethods(r.str("access_token")), QStringList{u"password"_qs});
    QVERIFY(!claims.value(u"session_id"_qs).toString().isEmpty());
    QVERIFY(!r.obj().value(u"user"_qs).toObject().value(u"last_sign_in_at"_qs).isNull());

    // The token is accepted by the user endpoint.
    const Reply me = request("GET", u"/auth/v1/user"_qs, {}, r.str("access_token"));
    QCOMPARE(me.status, 200);
    QCOMPARE(me.str("id"), id);
}

void AuthEndpointsTest::wrongPasswordAndUnknownEmailLookAlike() {
    const QString email = uniqueEmail(u"lookalike"_qs);
    createUser(email, u"S3cret!pass"_qs);
    const Reply wrong =
        request("POST", u"/auth/v1/token?grant_type=password"_qs,
                QJsonObject{{u"email"_qs, email}, {u"password"_qs, u"wrong-pass"_qs}});
    const Reply unknown = request(
        "POST", u"/auth/v1/token?grant_type=password"_qs,
        QJsonObject{{u"email"_qs, uniqueEmail(u"nobody"_qs)}, {u"password"_qs, u"wrong-pass"_qs}});
    QCOMPARE(wrong.status, 400);
    QCOMPARE(wrong.str("code"), u"invalid_credentials"_qs);
    QCOMPARE(wrong.str("message"), u"Invalid login credentials"_qs);
    QCOMPARE(unknown.status, wrong.status);
    QCOMPARE(unknown.body, wrong.body);
}

void AuthEndpointsTest::refreshRotatesAndReuseEndsTheSession() {
    const QString email = uniqueEmail(u"refresh"_qs);
    createUser(email, u"S3cret!pass"_qs);
    const QJsonObject s0 = signIn(email, u"S3cret!pass"_qs);
    const auto refresh = [&](const QString& token) {
        return request("POST", u"/auth/v1/token?grant_type=refresh_token"_qs,
                       QJsonObject{{u"refresh_token"_qs, token}});
    };
    const Reply r1 = refresh(s0.value(u"refresh_token"_qs).toString());
    QCOMPARE(r1.status, 200);
    QVERIFY(r1.str("refresh_token") != s0.value(u"refresh_token"_qs).toString());
    QCOMPARE(claimsOf(r1.str("access_token")).value(u"session_id"_qs),
             claimsOf(s0.value(u"access_token"_qs).toString()).value(u"session_id"_qs));
    const Reply r2 = refresh(r1.str("refresh_token"));
    QCOMPARE(r2.status, 200);

    // An already used token: someone else holds a copy, so the whole session ends.
    const Reply reused = refresh(s0.value(u"refresh_token"_qs).toString());
    QCOMPARE(reused.status, 400);
    QCOMPARE(reused.str("code"), u"refresh_token_already_used"_qs);
    const Reply latest = refresh(r2.str("refresh_token"));
    QCOMPARE(latest.status, 400);
    QCOMPARE(latest.str("code"), u"refresh_token_not_found"_qs);
    const Reply me = request("GET", u"/auth/v1/user"_qs, {}, r2.str("access_token"));
    QCOMPARE(me.status, 403);
    QCOMPARE(me.str("code"), u"session_not_found"_qs);

    const Reply junk = refresh(u"no-such-token"_qs);
    QCOMPARE(junk.status, 400);
    QCOMPARE(junk.str("code"), u"refresh_token_not_found"_qs);
}

void AuthEndpointsTest::logoutScopes_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QList<bool>>("alive"); // sessions 0 (the caller), 1, 2 afterwards
    QTest::newRow("local") << u"local"_qs << QList<bool>{false, true, true};
    QTest::newRow("others") << u"others"_qs << QList<bool>{true, false, false};
    QTest::newRow("global") << u"global"_qs << QList<bool>{false, false, false};
}

void AuthEndpointsTest::logoutScopes() {
    QFETCH(QString, scope);
    QFETCH(QList<bool>, alive);
    const QString email = uniqueEmail(u"logout"_qs);
    createUser(email, u"S3cret!pass"_qs);
    // A bystander's session is never touched.
    const QString otherEmail = uniqueEmail(u"bystander"_qs);
    createUser(otherEmail, u"S3cret!pass"_qs);
    const QJsonObject bystander = signIn(otherEmail, u"S3cret!pass"_qs);
    QList<QJsonObject> sessions;
    for (int i = 0; i < 3; ++i)
        sessions << signIn(email, u"S3cret!pass"_qs);
    const Reply out = request("POST", u"/auth/v1/logout?scope="_qs + scope, {},
                              sessions[0].value(u"access_token"_qs).toString());
    QCOMPARE(out.status, 204);
    for (int i = 0; i < 3; ++i) {
        const Reply me = request("GET", u"/auth/v1/user"_qs, {},
                                 sessions[i].value(u"access_token"_qs).toString());
        QCOMPARE(me.status, alive[i] ? 200 : 403);
        const Reply r = request(
            "POST", u"/auth/v1/token?grant_type=refresh_token"_qs,
            QJsonObject{{u"refresh_token"_qs, sessions[i].value(u"refresh_token"_qs).toString()}});
        QCOMPARE(r.status, alive[i] ? 200 : 400);
    }
    QCOMPARE(request("GET", u"/auth/v1/user"_qs, {}, bystander.value(u"access_token"_qs).toString())
                 .status,
             200);
}

void AuthEndpointsTest::userEndpointsNeedAValidToken_data() {
    QTest::addColumn<QString>("bearer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("api key only") << QString() << 401 << u"no_authorization"_qs;
    QTest::newRow("garbage") << u"abc.def.ghi"_qs << 403 << u"bad_jwt"_qs;
    // Signed with another secret.
    QTest::newRow("foreign signature")
        << u"eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMTExMTExMS0xMTExLTQxMTEtODExMS0xMTExMTExMTExMTEiLCJyb2xlIjoiYXV0aGVudGljYXRlZCIsImV4cCI6NDEwMjQ0NDgwMH0.bm90LWEtcmVhbC1zaWduYXR1cmU"_qs
        << 403 << u"bad_jwt"_qs;
}

void AuthEndpointsTest::userEndpointsNeedAValidToken() {
    QFETCH(QString, bearer);
    QFETCH(int, status);
    QFETCH(QString, code);
    for (const auto& [method, path] : {std::pair{QByteArray("GET"), u"/auth/v1/user"_qs},
                                       std::pair{QByteArray("PUT"), u"/auth/v1/user"_qs},
                                       std::pair{QByteArray("POST"), u"/auth/v1/factors"_qs}}) {
        const Reply r = request(method, path, QJsonObject{}, bearer);
        QCOMPARE(r.status, status);
        QCOMPARE(r.str("code"), code);
    }
}

void AuthEndpointsTest::totpRaisesTheSessionToAal2() {
    const QString email = uniqueEmail(u"totp"_qs);
    createUser(email, u"S3cret!pass"_qs);
    const QJsonObject s = signIn(email, u"S3cret!pass"_qs);
    const QString token = s.value(u"access_token"_qs).toString();

    const Reply enrol = request("POST", u"/auth/v1/factors"_qs,
                                QJsonObject{{u"factor_type"_qs, u"totp"_qs},
                                            {u"friendly_name"_qs, u"هاتفي"_qs},
                                            {u"issuer"_qs, u"Halvio"_qs}},
                                token);
    QCOMPARE(enrol.status, 200);
    const QString factorId = enrol.str("id");
    const QJsonObject totp = enrol.obj().value(u"totp"_qs).toObject();
    const QString secret = totp.value(u"secret"_qs).toString();
    QVERIFY(AuthTotp::base32Decode(secret).value_or(QByteArray()).size() >= 16);
    QVERIFY(totp.value(u"uri"_qs).toString().startsWith(u"otpauth://totp/Halvio:"_qs));
    QVERIFY(totp.value(u"uri"_qs).toString().contains(u"secret="_qs + secret));
    QVERIFY(totp.value(u"qr_code"_qs).toString().startsWith(u"<svg"_qs));
    const auto factorStatus = [&](const QString& bearer) {
        const QJsonArray factors =
            request("GET", u"/auth/v1/user"_qs, {}, bearer).obj().value(u"factors"_qs).toArray();
        return factors.size() == 1 ? factors[0].toObject().value(u"status"_qs).toString()
                                   : QString::number(factors.size());
    };
    QCOMPARE(factorStatus(token), u"unverified"_qs);

    const auto challenge = [&](const QString& bearer) {
        return request("POST", u"/auth/v1/factors/"_qs + factorId + u"/challenge"_qs,
                       QJsonObject{{u"factorId"_qs, factorId}}, bearer);
    };
    const Reply ch = challenge(token);
    QCOMPARE(ch.status, 200);
    QCOMPARE(ch.str("type"), u"totp"_qs);
    QVERIFY(ch.obj().value(u"expires_at"_qs).toInteger() > QDateTime::currentSecsSinceEpoch());
    const qint64 step = QDateTime::currentSecsSinceEpoch() / 30;
    const QString code = AuthTotp::code(secret, step);
    QString wrong = code;
    wrong[0] = code[0] == QLatin1Char('9') ? QLatin1Char('0') : QChar(code[0].unicode() + 1);
    const auto verify = [&](const QString& challengeId, const QString& c, const QString& bearer) {
        return request("POST", u"/auth/v1/factors/"_qs + factorId + u"/verify"_qs,
                       QJsonObject{{u"challenge_id"_qs, challengeId}, {u"code"_qs, c}}, bearer);
    };
    const Reply bad = verify(ch.str("id"), wrong, token);
    QCOMPARE(bad.status, 422);
    QCOMPARE(bad.str("code"), u"mfa_verification_failed"_qs);

    const Reply ok = verify(ch.str("id"), code, token);
    QCOMPARE(ok.status, 200);
    const QString aal2 = ok.str("access_token");
    QCOMPARE(claimsOf(aal2).value(u"aal"_qs).toString(), u"aal2"_qs);
    QCOMPARE(amrMethods(aal2), (QStringList{u"totp"_qs, u"password"_qs}));
    QCOMPARE(factorStatus(aal2), u"verified"_qs);

    // The same code does not work twice, and a used challenge is gone.
    QCOMPARE(verify(challenge(aal2).str("id"), code, aal2).str("code"),
             u"mfa_verification_failed"_qs);
    QCOMPARE(verify(ch.str("id"), code, aal2).str("code"), u"mfa_challenge_expired"_qs);

    // The level belongs to the session: a refresh keeps it, a new sign-in starts at aal1.
    const Reply refreshed = request("POST", u"/auth/v1/token?grant_type=refresh_token"_qs,
                                    QJsonObject{{u"refresh_token"_qs, ok.str("refresh_token")}});
    QCOMPARE(claimsOf(refreshed.str("access_token")).value(u"aal"_qs).toString(), u"aal2"_qs);
    const QString fresh = signIn(email, u"S3cret!pass"_qs).value(u"access_token"_qs).toString();
    QCOMPARE(claimsOf(fresh).value(u"aal"_qs).toString(), u"aal1"_qs);

    // With a verified factor, managing factors needs aal2.
    const Reply enrolAal1 = request("POST", u"/auth/v1/factors"_qs,
                                    QJsonObject{{u"factor_type"_qs, u"totp"_qs}}, fresh);
    QCOMPARE(enrolAal1.status, 403);
    QCOMPARE(enrolAal1.str("code"), u"insufficient_aal"_qs);
    const Reply removeAal1 = request("DELETE", u"/auth/v1/factors/"_qs + factorId, {}, fresh);
    QCOMPARE(removeAal1.str("code"), u"insufficient_aal"_qs);
    const Reply remove =
        request("DELETE", u"/auth/v1/factors/"_qs + factorId, {}, refreshed.str("access_token"));
    QCOMPARE(remove.status, 200);
    QCOMPARE(remove.str("id"), factorId);
    QVERIFY(!request("GET", u"/auth/v1/user"_qs, {}, fresh).obj().contains(u"factors"_qs));

    // Another user's factor is not found.
    const QString otherEmail = uniqueEmail(u"totp-other"_qs);
    createUser(otherEmail, u"S3cret!pass"_qs);
    const QString other =
        signIn(otherEmail, u"S3cret!pass"_qs).value(u"access_token"_qs).toString();
    const QString otherFactor =
        request("POST", u"/auth/v1/factors"_qs, QJsonObject{{u"factor_type"_qs, u"totp"_qs}}, other)
            .str("id");
    const Reply foreign = request("POST", u"/auth/v1/factors/"_qs + otherFactor + u"/challenge"_qs,
                                  QJsonObject{}, fresh);
    QCOMPARE(foreign.status, 404);
    QCOMPARE(foreign.str("code"), u"mfa_factor_not_found"_qs);
}

void AuthEndpointsTest::recoverySignsInAndPasswordChanges() {
    const QString email = uniqueEmail(u"recover"_qs);
    createUser(email, u"S3cret!pass"_qs);

    // Same answer for unknown addresses; nothing is sent.
    const QString nobody = uniqueEmail(u"nobody"_qs);
    const Reply unknown =
        request("POST", u"/auth/v1/recover"_qs, QJsonObject{{u"email"_qs, nobody}});
    QCOMPARE(unknown.status, 200);
    QCOMPARE(unknown.obj(), QJsonObject{});
    QVERIFY(lastMessage(nobody).isEmpty());

    const Reply foreign =
        request("POST", u"/auth/v1/recover?redirect_to=https%3A%2F%2Fevil.example%2Freset"_qs,
                QJsonObject{{u"email"_qs, email}});
    QCOMPARE(foreign.status, 400);
    QVERIFY(lastMessage(email).isEmpty());

    const Reply sent =
        request("POST", u"/auth/v1/recover?redirect_to=http%3A%2F%2Flocalhost%3A3000%2Freset"_qs,
                QJsonObject{{u"email"_qs, email}});
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.obj(), QJsonObject{});
    const QJsonObject mail = lastMessage(email);
    QCOMPARE(mail.value(u"kind"_qs).toString(), u"recovery"_qs);
    QCOMPARE(mail.value(u"redirect_to"_qs).toString(), u"http://localhost:3000/reset"_qs);
    QVERIFY(mail.value(u"link"_qs).toString().contains(u"type=recovery"_qs));

    const Reply verified = request("POST", u"/auth/v1/verify"_qs,
                                   QJsonObject{{u"email"_qs, email},
                                               {u"token"_qs, mail.value(u"code"_qs).toString()},
                                               {u"type"_qs, u"recovery"_qs}});
    QCOMPARE(verified.status, 200);
    const QString token = verified.str("access_token");
    QCOMPARE(amrMethods(token), QStringList{u"recovery"_qs});

    const Reply same = request("PUT", u"/auth/v1/user"_qs,
                               QJsonObject{{u"password"_qs, u"S3cret!pass"_qs}}, token);
    QCOMPARE(same.status, 422);
    QCOMPARE(same.str("code"), u"same_password"_qs);
    const Reply changed =
        request("PUT", u"/auth/v1/user"_qs, QJsonObject{{u"password"_qs, u"N3w-pass!"_qs}}, token);
    QCOMPARE(changed.status, 200);
    QVERIFY(signIn(email, u"S3cret!pass"_qs).isEmpty());
    QVERIFY(!signIn(email, u"N3w-pass!"_qs).isEmpty());
}

void AuthEndpointsTest::pkceLinkGivesASingleUseCode() {
    const QString email = uniqueEmail(u"pkce"_qs);
    const QString verifier = QString::fromLatin1(QByteArray(56, 'a').toHex());
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QJsonObject pkce{{u"code_challenge"_qs, challenge},
                           {u"code_challenge_method"_qs, u"s256"_qs}};
    QJsonObject up = pkce;
    up.insert(u"email"_qs, email);
    up.insert(u"password"_qs, u"S3cret!pass"_qs);
    QCOMPARE(
        request("POST", u"/auth/v1/signup?redirect_to=halvio%3A%2F%2Fauth-callback"_qs, up).status,
        200);

    const auto follow = [&]() {
        const QUrl link(lastMessage(email).value(u"link"_qs).toString());
        const Reply r = request("GET", link.path() + u"?"_qs + link.query(QUrl::FullyEncoded));
        const QUrl location(QString::fromUtf8(r.headers.value("location")));
        return std::pair{r.status, location};
    };
    const auto [status, location] = follow();
    QCOMPARE(status, 303);
    QCOMPARE(location.scheme(), u"halvio"_qs);
    QCOMPARE(location.host(), u"auth-callback"_qs);
    const QString code = QUrlQuery(location).queryItemValue(u"code"_qs);
    QVERIFY(!code.isEmpty());
    QVERIFY(!location.toString().contains(u"access_token"_qs));

    const auto exchange = [&](const QString& c, const QString& v) {
        return request("POST", u"/auth/v1/token?grant_type=pkce"_qs,
                       QJsonObject{{u"auth_code"_qs, c}, {u"code_verifier"_qs, v}});
    };
    const Reply wrong = exchange(code, QString(112, QLatin1Char('b')));
    QCOMPARE(wrong.status, 400);
    QCOMPARE(wrong.str("code"), u"bad_code_verifier"_qs);
    // A code dies at its first use, even a failed one.
    const Reply late = exchange(code, verifier);
    QCOMPARE(late.status, 404);
    QCOMPARE(late.str("code"), u"flow_state_not_found"_qs);

    // The link was used too; the confirmed address signs in by an e-mailed link instead.
    QJsonObject otp = pkce;
    otp.insert(u"email"_qs, email);
    otp.insert(u"create_user"_qs, false);
    QCOMPARE(
        request("POST", u"/auth/v1/otp?redirect_to=halvio%3A%2F%2Fauth-callback"_qs, otp).status,
        200);
    QCOMPARE(lastMessage(email).value(u"kind"_qs).toString(), u"magiclink"_qs);
    const auto [status2, location2] = follow();
    QCOMPARE(status2, 303);
    const Reply ok = exchange(QUrlQuery(location2).queryItemValue(u"code"_qs), verifier);
    QCOMPARE(ok.status, 200);
    QCOMPARE(ok.obj().value(u"user"_qs).toObject().value(u"email"_qs).toString(), email);
    QVERIFY(!ok.obj().value(u"user"_qs).toObject().value(u"email_confirmed_at"_qs).isNull());

    // Unknown address without create_user.
    const Reply none =
        request("POST", u"/auth/v1/otp"_qs,
                QJsonObject{{u"email"_qs, uniqueEmail(u"nobody"_qs)}, {u"create_user"_qs, false}});
    QCOMPARE(none.status, 422);
    QCOMPARE(none.str("code"), u"otp_disabled"_qs);
}

void AuthEndpointsTest::implicitLinkPutsTokensInTheFragment() {
    const QString email = uniqueEmail(u"implicit"_qs);
    QCOMPARE(request("POST", u"/auth/v1/signup?redirect_to=http%3A%2F%2Flocalhost%3A3000%2Fdone"_qs,
                     QJsonObject{{u"email"_qs, email}, {u"password"_qs, u"S3cret!pass"_qs}})
                 .status,
             200);
    const QUrl link(lastMessage(email).value(u"link"_qs).toString());
    QUrlQuery q(link);
    // A link edited to point elsewhere falls back to the address it was sent with.
    q.removeAllQueryItems(u"redirect_to"_qs);
    q.addQueryItem(u"redirect_to"_qs, u"https%3A%2F%2Fevil.example%2F"_qs);
    const Reply r = request("GET", link.path() + u"?"_qs + q.toString(QUrl::FullyEncoded));
    QCOMPARE(r.status, 303);
    const QUrl location(QString::fromUtf8(r.headers.value("location")));
    QCOMPARE(location.host(), u"localhost"_qs);
    QCOMPARE(location.path(), u"/done"_qs);
    const QUrlQuery fragment(location.fragment());
    QCOMPARE(fragment.queryItemValue(u"type"_qs), u"signup"_qs);
    QCOMPARE(fragment.queryItemValue(u"token_type"_qs), u"bearer"_qs);
    const QString access = fragment.queryItemValue(u"access_token"_qs);
    QCOMPARE(request("GET", u"/auth/v1/user"_qs, {}, access).str("email"), email);

    // Used once: the same link now reports the error in the fragment.
    const Reply again = request("GET", link.path() + u"?"_qs + link.query(QUrl::FullyEncoded));
    QCOMPARE(again.status, 303);
    const QUrlQuery err(QUrl(QString::fromUtf8(again.headers.value("location"))).fragment());
    QCOMPARE(err.queryItemValue(u"error_code"_qs), u"otp_expired"_qs);
}

void AuthEndpointsTest::codeDiesAfterRepeatedWrongGuesses() {
    const QString email = uniqueEmail(u"guess"_qs);
    createUser(email, u"S3cret!pass"_qs);
    QCOMPARE(request("POST", u"/auth/v1/otp"_qs, QJsonObject{{u"email"_qs, email}}).status, 200);
    const QString code = lastMessage(email).value(u"code"_qs).toString();
    const auto verify = [&](const QString& token) {
        return request(
            "POST", u"/auth/v1/verify"_qs,
            QJsonObject{{u"email"_qs, email}, {u"token"_qs, token}, {u"type"_qs, u"email"_qs}});
    };
    int guesses = 0;
    for (int i = 0; guesses < 5; ++i) {
        const QString wrong = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        if (wrong == code)
            continue;
        QCOMPARE(verify(wrong).status, 403);
        ++guesses;
    }
    QCOMPARE(verify(code).str("code"), u"otp_expired"_qs);
    // A new code works again.
    QCOMPARE(request("POST", u"/auth/v1/otp"_qs, QJsonObject{{u"email"_qs, email}}).status, 200);
    QCOMPARE(verify(lastMessage(email).value(u"code"_qs).toString()).status, 200);
}

void AuthEndpointsTest::updateUserMergesMetadataAndConfirmsNewEmail() {
    const QString email = uniqueEmail(u"update"_qs);
    createUser(email, u"S3cret!pass"_qs, QJsonObject{{u"name"_qs, u"ليلى"_qs}});
    const QString token = signIn(email, u"S3cret!pass"_qs).value(u"access_token"_qs).toString();

    const Reply meta =
        request("PUT", u"/auth/v1/user"_qs,
                QJsonObject{{u"data"_qs, QJsonObject{{u"username"_qs, u"layla"_qs}}}}, token);
    QCOMPARE(meta.status, 200);
    const QJsonObject m = meta.obj().value(u"user_metadata"_qs).toObject();
    QCOMPARE(m.value(u"name"_qs).toString(), u"ليلى"_qs);
    QCOMPARE(m.value(u"username"_qs).toString(), u"layla"_qs);

    const QString taken = uniqueEmail(u"taken"_qs);
    createUser(taken, u"S3cret!pass"_qs);
    const Reply clash =
        request("PUT", u"/auth/v1/user"_qs, QJsonObject{{u"email"_qs, taken}}, token);
    QCOMPARE(clash.status, 422);
    QCOMPARE(clash.str("code"), u"email_exists"_qs);

    const QString next = uniqueEmail(u"next"_qs);
    const Reply change =
        request("PUT", u"/auth/v1/user"_qs, QJsonObject{{u"email"_qs, next}}, token);
    QCOMPARE(change.status, 200);
    QCOMPARE(change.str("email"), email); // unchanged until confirmed
    QCOMPARE(change.str("new_email"), next);
    const QJsonObject mail = lastMessage(next);
    QCOMPARE(mail.value(u"kind"_qs).toString(), u"email_change"_qs);
    const Reply half = request("POST", u"/auth/v1/verify"_qs,
                               QJsonObject{{u"email"_qs, next},
                                           {u"token"_qs, mail.value(u"code"_qs).toString()},
                                           {u"type"_qs, u"email_change"_qs}});
    QCOMPARE(half.status, 200);
    QVERIFY(!half.obj().contains(u"access_token"_qs));
    // The current address confirms too.
    const QJsonObject old = lastMessage(email);
    QCOMPARE(old.value(u"kind"_qs).toString(), u"email_change_current"_qs);
    const Reply done = request("POST", u"/auth/v1/verify"_qs,
                               QJsonObject{{u"email"_qs, email},
                                           {u"token"_qs, old.value(u"code"_qs).toString()},
                                           {u"type"_qs, u"email_change"_qs}});
    QCOMPARE(done.status, 200);
    const Reply me = request("GET", u"/auth/v1/user"_qs, {}, token);
    QCOMPARE(me.str("email"), next);
    QVERIFY(me.obj().value(u"new_email"_qs).isNull());
    QVERIFY(!signIn(next, u"S3cret!pass"_qs).isEmpty());
    QVERIFY(signIn(email, u"S3cret!pass"_qs).isEmpty());
}

void AuthEndpointsTest::adminEndpointsNeedTheServiceKey_data() {
    QTest::addColumn<QString>("who");
    QTest::newRow("anon key") << u"anon"_qs;
    QTest::newRow("user token") << u"user"_qs;
}

void AuthEndpointsTest::adminEndpointsNeedTheServiceKey() {
    QFETCH(QString, who);
    QString bearer;
    if (who == u"user"_qs) {
        const QString email = uniqueEmail(u"notadmin"_qs);
        createUser(email, u"S3cret!pass"_qs);
        bearer = signIn(email, u"S3cret!pass"_qs).value(u"access_token"_qs).toString();
    }
    for (const auto& [method, path] :
         {std::pair{QByteArray("GET"), u"/auth/v1/admin/users"_qs},
          std::pair{QByteArray("POST"), u"/auth/v1/admin/users"_qs},
          std::pair{QByteArray("GET"), u"/auth/v1/admin/outbox"_qs},
          std::pair{QByteArray("DELETE"),
                    u"/auth/v1/admin/users/11111111-1111-4111-8111-111111111111"_qs}}) {
        const Reply r = request(
            method, path,
            QJsonObject{{u"email"_qs, uniqueEmail(u"x"_qs)}, {u"email_confirm"_qs, true}}, bearer);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.str("code"), u"not_admin"_qs);
    }
}

void AuthEndpointsTest::adminManagesUsers() {
    const QString email = uniqueEmail(u"admin"_qs);
    const QString id = createUser(email, u"S3cret!pass"_qs, QJsonObject{{u"name"_qs, u"عمر"_qs}});
    QVERIFY(!id.isEmpty());
    const Reply dup = admin("POST", u"/auth/v1/admin/users"_qs,
                            QJsonObject{{u"email"_qs, email}, {u"password"_qs, u"S3cret!pass"_qs}});
    QCOMPARE(dup.status, 422);
    QCOMPARE(dup.str("code"), u"email_exists"_qs);

    const Reply got = admin("GET", u"/auth/v1/admin/users/"_qs + id);
    QCOMPARE(got.status, 200);
    QCOMPARE(got.str("email"), email);
    QVERIFY(!got.obj().value(u"email_confirmed_at"_qs).isNull());

    // Other suites make users too: page through them all until this one is found.
    bool listed = false;
    for (int page = 1; !listed && page <= 100; ++page) {
        const Reply list = admin("GET", u"/auth/v1/admin/users?per_page=1000&page=%1"_qs.arg(page));
        QCOMPARE(list.status, 200);
        const QJsonArray users = list.obj().value(u"users"_qs).toArray();
        if (users.isEmpty())
            break;
        for (const auto& u : users)
            listed = listed || u.toObject().value(u"id"_qs).toString() == id;
    }
    QVERIFY(listed);

    const QJsonObject session = signIn(email, u"S3cret!pass"_qs);
    QVERIFY(!session.isEmpty());
    const Reply banned =
        admin("PUT", u"/auth/v1/admin/users/"_qs + id,
              QJsonObject{{u"ban_duration"_qs, u"24h"_qs},
                          {u"user_metadata"_qs, QJsonObject{{u"bio"_qs, u"x"_qs}}}});
    QCOMPARE(banned.status, 200);
    QVERIFY(!banned.obj().value(u"banned_until"_qs).isNull());
    QCOMPARE(banned.obj().value(u"user_metadata"_qs).toObject().value(u"name"_qs).toString(),
             u"عمر"_qs);
    const Reply refused =
        request("POST", u"/auth/v1/token?grant_type=password"_qs,
                QJsonObject{{u"email"_qs, email}, {u"password"_qs, u"S3cret!pass"_qs}});
    QCOMPARE(refused.str("code"), u"user_banned"_qs);
    // The ban ended the sessions it had.
    QCOMPARE(request("GET", u"/auth/v1/user"_qs, {}, session.value(u"access_token"_qs).toString())
                 .status,
             403);
    QCOMPARE(admin("PUT", u"/auth/v1/admin/users/"_qs + id,
                   QJsonObject{{u"ban_duration"_qs, u"none"_qs}})
                 .status,
             200);
    QVERIFY(!signIn(email, u"S3cret!pass"_qs).isEmpty());

    QCOMPARE(admin("DELETE", u"/auth/v1/admin/users/"_qs + id).status, 200);
    QCOMPARE(admin("GET", u"/auth/v1/admin/users/"_qs + id).status, 404);
    QVERIFY(signIn(email, u"S3cret!pass"_qs).isEmpty());
}

void AuthEndpointsTest::sendPushRecordsOnlyForTheCaller() {
    const QString senderEmail = uniqueEmail(u"push-sender"_qs);
    const QString receiverEmail = uniqueEmail(u"push-receiver"_qs);
    const QString sender = createUser(senderEmail, u"S3cret!pass"_qs);
    const QString receiver = createUser(receiverEmail, u"S3cret!pass"_qs);
    const QString token =
        signIn(senderEmail, u"S3cret!pass"_qs).value(u"access_token"_qs).toString();
    const QString receiverToken =
        signIn(receiverEmail, u"S3cret!pass"_qs).value(u"access_token"_qs).toString();
    // What the push tells of: the sender's like of the receiver's post.
    const QString post = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QCOMPARE(admin("POST", u"/rest/v1/posts"_qs,
                   QJsonObject{
                       {u"id"_qs, post}, {u"user_id"_qs, receiver}, {u"content"_qs, u"منشور"_qs}})
                     .status /
                 100,
             2);
    QCOMPARE(
        admin("POST", u"/rest/v1/reactions"_qs,
              QJsonObject{{u"post_id"_qs, post}, {u"user_id"_qs, sender}, {u"type"_qs, u"like"_qs}})
                .status /
            100,
        2);
    const QJsonObject push{{u"receiver_id"_qs, receiver},
                           {u"sender_id"_qs, sender},
                           {u"type"_qs, u"like"_qs},
                           {u"ref_id"_qs, post},
                           {u"data"_qs, QJsonObject{{u"note"_qs, u"مرحبا"_qs}}}};
    const Reply ok = request("POST", u"/functions/v1/send-push"_qs, push, token);
    QCOMPARE(ok.status, 200);

    const auto outbox = [&](const QString& bearer) {
        return request("GET", u"/rest/v1/push_outbox?select=*&receiver_id=eq."_qs + receiver, {},
                       bearer, bearer == m_backend.serviceKey ? bearer : QString());
    };
    const QJsonArray rows = outbox(m_backend.serviceKey).arr();
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    QCOMPARE(row.value(u"sender_id"_qs).toString(), sender);
    QCOMPARE(row.value(u"type"_qs).toString(), u"like"_qs);
    QCOMPARE(row.value(u"ref_id"_qs).toString(), post);
    // The push carries what the stored row keeps: a like shows no data of the sender's.
    QVERIFY(row.value(u"data"_qs).toObject().isEmpty());
    // Users cannot read the outbox, not even their own pushes.
    QVERIFY(outbox(receiverToken).arr().isEmpty());

    // In another user's name, without a user, or malformed: refused and not recorded.
    QJsonObject forged = push;
    forged.insert(u"sender_id"_qs, receiver);
    QCOMPARE(request("POST", u"/functions/v1/send-push"_qs, forged, token).status, 403);
    QCOMPARE(request("POST", u"/functions/v1/send-push"_qs, push).status, 401);
    QJsonObject noType = push;
    noType.remove(u"type"_qs);
    QCOMPARE(request("POST", u"/functions/v1/send-push"_qs, noType, token).status, 400);
    QCOMPARE(outbox(m_backend.serviceKey).arr().size(), 1);
    QCOMPARE(request("POST", u"/functions/v1/no-such-function"_qs, QJsonObject{}, token).status,
             404);
}

void AuthEndpointsTest::roomTokenIsForTheCallerOnly() {
    const QString email = uniqueEmail(u"live"_qs);
    const QString id = createUser(email, u"S3cret!pass"_qs);
    const QString token = signIn(email, u"S3cret!pass"_qs).value(u"access_token"_qs).toString();
    const Reply r = request("POST", u"/functions/v1/livekit_token"_qs,
                            QJsonObject{{u"identity"_qs, id}}, token);
    QCOMPARE(r.status, 200);
    // The room service's address: the local media server's when one runs.
    const QString scheme = QUrl(r.str("url")).scheme();
    QVERIFY2(scheme == u"rtmp"_qs || scheme == u"ws"_qs || scheme == u"wss"_qs,
             qPrintable(r.str("url")));
    const QJsonObject claims = claimsOf(r.str("token"));
    QCOMPARE(claims.value(u"sub"_qs).toString(), id);
    QVERIFY(!claims.value(u"iss"_qs).toString().isEmpty());
    QVERIFY(claims.value(u"exp"_qs).toInteger() > QDateTime::currentSecsSinceEpoch());
    const QJsonObject video = claims.value(u"video"_qs).toObject();
    QVERIFY(video.value(u"roomJoin"_qs).toBool());
    QVERIFY(!video.value(u"room"_qs).toString().isEmpty());

    QCOMPARE(
        request("POST", u"/functions/v1/livekit_token"_qs,
                QJsonObject{{u"identity"_qs, QUuid::createUuid().toString(QUuid::WithoutBraces)}},
                token)
            .status,
        403);
    QCOMPARE(request("POST", u"/functions/v1/livekit_token"_qs, QJsonObject{{u"identity"_qs, id}})
                 .status,
             401);
}

QTEST_GUILESS_MAIN(AuthEndpointsTest)
#include "auth_endpoints_test.moc"
