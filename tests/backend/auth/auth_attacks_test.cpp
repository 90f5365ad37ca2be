// What an attacker holding the public key or an account of their own tries against /auth/v1
// and /functions/v1.
#include "backend/server/auth_totp.h"
#include "tests/backend/storage/backend_test_client.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

using halvio::backend::AuthTotp;
using namespace Qt::StringLiterals;

namespace {

QString freshEmail(const QString& tag) {
    return tag + u"-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12) + u"@example.com"_s;
}

// Lets a call write its body as a braced list and still hand sendJson a document.
QJsonDocument obj(const QJsonObject& o) {
    return QJsonDocument(o);
}

// A POST sent from another loopback address, so that what it counts against the client
// address never reaches the other tests (they all come from 127.0.0.1).
int postFrom(const QHostAddress& source, const halvio::test::TestBackend& backend,
             const QString& path, const QJsonObject& body) {
    // The result is the HTTP status, -1 when the socket can't be bound or connected, and 0 when no
    // readable status line arrives in time. The backend URL needs a numeric host and an explicit
    // port, because QHostAddress parses literals and does not resolve names.
    const QUrl base(backend.url);
    QTcpSocket socket;
    // Binding has to come before connecting, since it fixes the source address that the server
    // sees; the system picks the port.
    if (!socket.bind(source))
        return -1;
    socket.connectToHost(QHostAddress(base.host()), quint16(base.port()));
    if (!socket.waitForConnected(5000))
        return -1;
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The request is written by hand because the socket has to be the bound one. Content-Length
    // counts the bytes of the encoded payload, and the path goes out as it is, so it must already
    // be percent-encoded.
    socket.write("POST " + path.toUtf8() + " HTTP/1.1\r\nHost: " + base.host().toUtf8() +
                 "\r\napikey: " + backend.anonKey.toUtf8() + "\r\nAuthorization: Bearer " +
                 backend.anonKey.toUtf8() +
                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload);
    // Only the status line matters, so reading stops at the first line break. Waiting for input
    // also pushes out the buffered request, and the 15-second limit keeps a silent server from
    // hanging the test.
    QByteArray raw;
    QElapsedTimer timer;
    timer.start();
    while (!raw.contains("\r\n") && timer.elapsed() < 15000)
        if (socket.waitForReadyRead(500))
            raw += socket.readAll();
    // "HTTP/1.1 403 Forbidden" splits into three parts and gives 403. With nothing received the
    // split yields a single empty part, and the result is 0.
    const QList<QByteArray> status = raw.left(raw.indexOf("\r\n")).split(' ');
    return status.size() >= 2 ? status[1].toInt() : 0;
}

} // namespace

// Plays the misuse of accounts, sessions, factors and room tokens against a running backend and
// checks the replies. Qt Test runs the private slots, and a slot ending in _data supplies the rows
// for the one it is named after. The tests share only the client; they make their own accounts and
// addresses, so none needs the result of another. Most follow one path: create an account, sign in
// or take a code from the outbox, send the request that should be refused, then check that the
// rightful owner still gets through.
class AuthAttacksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void earlySignUpPasswordNeverOpensTheAccount_data();
    void earlySignUpPasswordNeverOpensTheAccount();
    void emailChangeNeedsProofOfThePassword_data();
    void emailChangeNeedsProofOfThePassword();
    void emailChangeNeedsTheCurrentAddress();
    void passwordChangeEndsOtherSessions();
    void totpGuessesLockTheFactor();
    void passwordAloneActsForNoOneOnceAFactorIsVerified_data();
    void passwordAloneActsForNoOneOnceAFactorIsVerified();
    void passwordGuessesLockTheAddress();
    void codeGuessesLockTheClientAddress();
    void roomTokenGivesOnlyTheRoomsRights_data();
    void roomTokenGivesOnlyTheRoomsRights();
    void signUpTellsNoOneAnAddressIsRegistered();
    void emailLookupNeedsTheOwnersConsent();

private:
    // These helpers are declared outside the slots section, so Qt Test does not run them as tests.
    BackendTestClient::Reply signUp(const QString& email, const QString& password);
    BackendTestClient::Reply signIn(const QString& email, const QString& password);
    // The newest message sent to the address, or an empty object when there is none.
    QJsonObject lastMessage(const QString& email);
    // A confirmed account; its address in `email`.
    QString createUser(QString* email, const QString& password);
    // The type names the purpose of the code: "email" for a sign-in code, "email_change" for
    // either side of an address change.
    BackendTestClient::Reply verify(const QString& email, const QString& code, const QString& type);

    // Holds the backend's URL and keys for all the tests, and is the way to the server for every
    // request except those of postFrom.
    BackendTestClient m_client;
};

// Qt Test calls this first and skips the test functions if it fails, so a missing backend shows up
// as one failure and not as one for each test.
void AuthAttacksTest::initTestCase() {
    QVERIFY2(m_client.valid(), "no backend fixture");
}

BackendTestClient::Reply AuthAttacksTest::signUp(const QString& email, const QString& password) {
    return m_client.sendJson("POST", u"/auth/v1/signup"_s,
                             obj({{u"email"_s, email}, {u"password"_s, password}}));
}

// Hands back the whole reply and not just the token, because several tests look for a refusal: 400
// for a bad password, 429 for a locked address.
BackendTestClient::Reply AuthAttacksTest::signIn(const QString& email, const QString& password) {
    return m_client.sendJson("POST", u"/auth/v1/token?grant_type=password"_s,
                             obj({{u"email"_s, email}, {u"password"_s, password}}));
}

// Reads the outbox with the service key. The tests count on the first entry being the latest:
// after a resend or a second request, the code they need is in the newer mail. With an empty
// outbox the fields read as empty strings, and the check that uses them fails.
QJsonObject AuthAttacksTest::lastMessage(const QString& email) {
    const auto r = m_client.send("GET",
                                 u"/auth/v1/admin/outbox?email="_s +
                                     QString::fromLatin1(QUrl::toPercentEncoding(email)),
                                 {}, m_client.backend().serviceKey);
    const QJsonArray list = r.json().array();
    return list.isEmpty() ? QJsonObject{} : list.first().toObject();
}

// Sign-up answers a registered address as it answers a new one; the owner is told by e-mail
// and keeps their password.
void AuthAttacksTest::signUpTellsNoOneAnAddressIsRegistered() {
    QString registered;
    const QString ownerId = createUser(&registered, u"Owner-pass-1"_s);
    QVERIFY(!ownerId.isEmpty());
    // Both sign-ups use the same password, so the address is the only thing that differs between
    // the two replies.
    const QString fresh = freshEmail(u"fresh"_s);
    const auto forNew = signUp(fresh, u"Attacker-pass-1"_s);
    const auto forKnown = signUp(registered, u"Attacker-pass-1"_s);
    QCOMPARE(forKnown.status, forNew.status);
    QCOMPARE(forNew.status, 200);
    // QJsonObject returns its keys sorted, so the lists compare equal whenever the same fields are
    // present, whatever their order in the reply.
    QStringList newKeys = forNew.json().object().keys(),
                knownKeys = forKnown.json().object().keys();
    QCOMPARE(knownKeys, newKeys);
    const QJsonObject known = forKnown.json().object();
    // The reply for a registered address still carries an id, but it must not be the owner's,
    // which would give the account away.
    QVERIFY(known.value(u"id"_s).toString() != ownerId);
    QCOMPARE(known.value(u"email"_s).toString(), registered);
    // An absent field would read as undefined and not as null, so this also requires the field to
    // be present. A confirmation date here would reveal that the account exists.
    QVERIFY(known.value(u"email_confirmed_at"_s).isNull());
    QCOMPARE(known.value(u"identities"_s).toArray().size(),
             forNew.json().object().value(u"identities"_s).toArray().size());
    // The difference shows only in the owner's mailbox, where the message has a kind of its own.
    QCOMPARE(lastMessage(registered).value(u"kind"_s).toString(), u"signup_existing"_s);
    // The two sign-ins together show that the second sign-up neither replaced the owner's password
    // nor added another one.
    QCOMPARE(signIn(registered, u"Owner-pass-1"_s).status, 200);
    QCOMPARE(signIn(registered, u"Attacker-pass-1"_s).status, 400);
}

// An exact address gives the account behind it only when its owner shows the address.
void AuthAttacksTest::emailLookupNeedsTheOwnersConsent() {
    QString hiddenEmail, shownEmail, askerEmail;
    const QString hidden = createUser(&hiddenEmail, u"Hidden-pass-1"_s);
    const QString shown = createUser(&shownEmail, u"Shown-pass-1"_s);
    const QString asker = createUser(&askerEmail, u"Asker-pass-1"_s);
    QVERIFY(!hidden.isEmpty() && !shown.isEmpty() && !asker.isEmpty());
    // Only this account gets a settings row from the test; the hidden one and the asker stay at
    // whatever applies without one.
    const auto settings =
        m_client.send("POST", u"/rest/v1/user_settings"_s,
                      QJsonDocument(QJsonObject{{u"user_id"_s, shown}, {u"show_email"_s, true}})
                          .toJson(QJsonDocument::Compact),
                      m_client.backend().serviceKey, {{"Content-Type", "application/json"}});
    QVERIFY2(settings.status == 201, settings.body.constData());
    const QString token =
        signIn(askerEmail, u"Asker-pass-1"_s).json()[u"access_token"_s].toString();
    QVERIFY(!token.isEmpty());
    // Returns the id in the first row, or an empty string when the reply holds no rows.
    const auto lookUp = [&](const QString& email) {
        const auto r = m_client.sendJson("POST", u"/rest/v1/rpc/find_profile_by_email"_s,
                                         obj({{u"p_email"_s, email}}), token);
        const QJsonArray rows = r.json().array();
        return rows.isEmpty() ? QString() : rows.first()[u"id"_s].toString();
    };
    // No consent gives no row. The second lookup uses capitals to show that case doesn't matter,
    // and the third shows that askers find themselves without having turned show_email on.
    QCOMPARE(lookUp(hiddenEmail), QString());
    QCOMPARE(lookUp(shownEmail.toUpper()), shown);
    QCOMPARE(lookUp(askerEmail), asker);
}

// The proof column picks the way the address is confirmed. The flag says whether the real owner
// chose a password on that way: with a sign-in code they never send one.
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

    // In the code and link rows the owner signs up again over the unconfirmed account with a
    // password of their own; in the otp row they only ask for a sign-in code.
    if (proof == u"otp"_s)
        QCOMPARE(m_client.sendJson("POST", u"/auth/v1/otp"_s, obj({{u"email"_s, victim}})).status,
                 200);
    else
        QCOMPARE(signUp(victim, victimPassword).status, 200);
    // Has to be read after the second request, so that the code or hash comes from the owner's
    // mail and not from the one sent for the early sign-up.
    const QJsonObject mail = lastMessage(victim);
    BackendTestClient::Reply confirmed;
    // The link carries only the token hash, while a typed code is sent along with its address and
    // type.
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

    // Before confirmation the same password got "email_not_confirmed"; now it must get
    // "invalid_credentials", which shows that the password itself no longer counts and not merely
    // that the address is unproven.
    const auto attacker = signIn(victim, attackerPassword);
    QCOMPARE(attacker.status, 400);
    QCOMPARE(attacker.json()[u"code"_s].toString(), u"invalid_credentials"_s);
    // In the otp row the owner's password was never sent to the server, so it must fail as well.
    QCOMPARE(signIn(victim, victimPassword).status, victimSetsPassword ? 200 : 400);
}

// Goes through the admin endpoint with the address marked as confirmed, so the account can sign in
// without a mail round trip. The pointer must not be null. The returned id is empty when the reply
// has none, which is what callers check.
QString AuthAttacksTest::createUser(QString* email, const QString& password) {
    *email = freshEmail(u"user"_s);
    const auto r =
        m_client.send("POST", u"/auth/v1/admin/users"_s,
                      QJsonDocument(QJsonObject{{u"email"_s, *email},
                                                {u"password"_s, password},
                                                {u"email_confirm"_s, true}})
                          .toJson(QJsonDocument::Compact),
                      m_client.backend().serviceKey, {{"Content-Type", "application/json"}});
    return r.json()[u"id"_s].toString();
}

BackendTestClient::Reply AuthAttacksTest::verify(const QString& email, const QString& code,
                                                 const QString& type) {
    return m_client.sendJson("POST", u"/auth/v1/verify"_s,
                             obj({{u"email"_s, email}, {u"token"_s, code}, {u"type"_s, type}}));
}

// The proof column selects what is added to the request. An empty code marks a row that should
// succeed.
void AuthAttacksTest::emailChangeNeedsProofOfThePassword_data() {
    QTest::addColumn<QString>("proof");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("access token only") << u"none"_s << 400 << u"reauthentication_needed"_s;
    QTest::newRow("wrong current password") << u"wrong"_s << 400 << u"current_password_mismatch"_s;
    QTest::newRow("current password") << u"password"_s << 200 << QString();
    QTest::newRow("reauthentication code") << u"nonce"_s << 200 << QString();
}

void AuthAttacksTest::emailChangeNeedsProofOfThePassword() {
    QFETCH(QString, proof);
    QFETCH(int, status);
    QFETCH(QString, code);
    QString email;
    const QString password = u"owner-pass-1"_s;
    QVERIFY(!createUser(&email, password).isEmpty());
    // A session opened by an e-mail code, as a thief with the token would hold it.
    QCOMPARE(m_client.sendJson("POST", u"/auth/v1/otp"_s, obj({{u"email"_s, email}})).status, 200);
    const QString token = verify(email, lastMessage(email)[u"code"_s].toString(), u"email"_s)
                              .json()[u"access_token"_s]
                              .toString();
    QVERIFY(!token.isEmpty());
    // The row "none" sends just this: a valid access token and a new address, with no further
    // proof.
    QJsonObject change{{u"email"_s, freshEmail(u"thief"_s)}};
    if (proof == u"wrong"_s)
        change.insert(u"current_password"_s, u"guess-123"_s);
    if (proof == u"password"_s)
        change.insert(u"current_password"_s, password);
    // Asking for reauthentication sends a fresh code. It must be requested before the outbox is
    // read, or lastMessage would return the sign-in code already spent above.
    if (proof == u"nonce"_s) {
        QCOMPARE(m_client.send("GET", u"/auth/v1/reauthenticate"_s, {}, token).status, 200);
        change.insert(u"nonce"_s, lastMessage(email)[u"code"_s].toString());
    }
    const auto r = m_client.sendJson("PUT", u"/auth/v1/user"_s, obj(change), token);
    QCOMPARE(r.status, status);
    // Success only records the wanted address as new_email; the switch itself is covered by
    // emailChangeNeedsTheCurrentAddress.
    if (!code.isEmpty())
        QCOMPARE(r.json()[u"code"_s].toString(), code);
    else
        QCOMPARE(r.json()[u"new_email"_s].toString(), change[u"email"_s].toString());
}

// The address may change only after codes sent to both the new and the current address have been
// confirmed. This confirms the new side twice, checks that nothing moved, then confirms the
// current side.
void AuthAttacksTest::emailChangeNeedsTheCurrentAddress() {
    QString email;
    const QString password = u"owner-pass-2"_s;
    QVERIFY(!createUser(&email, password).isEmpty());
    const QString token = signIn(email, password).json()[u"access_token"_s].toString();
    const QString next = freshEmail(u"next"_s);
    QCOMPARE(m_client
                 .sendJson("PUT", u"/auth/v1/user"_s,
                           obj({{u"email"_s, next}, {u"current_password"_s, password}}), token)
                 .status,
             200);
    // The new address alone, even twice over a resent code, changes nothing.
    QCOMPARE(verify(next, lastMessage(next)[u"code"_s].toString(), u"email_change"_s).status, 200);
    // The resend gives the new address a second valid code, so two confirmations exist, both from
    // the same side.
    QCOMPARE(m_client
                 .sendJson("POST", u"/auth/v1/resend"_s,
                           obj({{u"type"_s, u"email_change"_s}, {u"email"_s, next}}))
                 .status,
             200);
    QCOMPARE(verify(next, lastMessage(next)[u"code"_s].toString(), u"email_change"_s).status, 200);
    QCOMPARE(m_client.send("GET", u"/auth/v1/user"_s, {}, token).json()[u"email"_s].toString(),
             email);
    // The change request also wrote to the current address. Nothing has been sent there since, so
    // this is still its latest message.
    const QJsonObject old = lastMessage(email);
    QCOMPARE(old[u"kind"_s].toString(), u"email_change_current"_s);
    QCOMPARE(verify(email, old[u"code"_s].toString(), u"email_change"_s).status, 200);
    // The same access token is used throughout, so the session outlives the change and reports the
    // new address.
    QCOMPARE(m_client.send("GET", u"/auth/v1/user"_s, {}, token).json()[u"email"_s].toString(),
             next);
}

void AuthAttacksTest::passwordChangeEndsOtherSessions() {
    QString email;
    QVERIFY(!createUser(&email, u"owner-pass-3"_s).isEmpty());
    // Two sign-ins with one password give two separate sessions of the same account; the password
    // is then changed through the first.
    const QJsonObject mine = signIn(email, u"owner-pass-3"_s).json().object();
    const QJsonObject thief = signIn(email, u"owner-pass-3"_s).json().object();
    const auto changed =
        m_client.sendJson("PUT", u"/auth/v1/user"_s, obj({{u"password"_s, u"owner-pass-4"_s}}),
                          mine[u"access_token"_s].toString());
    QCOMPARE(changed.status, 200);
    const auto refresh = [&](const QJsonObject& session) {
        return m_client.sendJson(
            "POST", u"/auth/v1/token?grant_type=refresh_token"_s,
            obj({{u"refresh_token"_s, session[u"refresh_token"_s].toString()}}));
    };
    // The session that made the change goes on, while the other can't be renewed. Only refresh
    // tokens are checked here, not the access token the other session already holds.
    QCOMPARE(refresh(thief).status, 400);
    QCOMPARE(refresh(mine).status, 200);
}

void AuthAttacksTest::totpGuessesLockTheFactor() {
    QString email;
    QVERIFY(!createUser(&email, u"owner-pass-5"_s).isEmpty());
    const QString token = signIn(email, u"owner-pass-5"_s).json()[u"access_token"_s].toString();
    const auto enrolled = m_client.sendJson("POST", u"/auth/v1/factors"_s,
                                            obj({{u"factor_type"_s, u"totp"_s}}), token);
    QCOMPARE(enrolled.status, 200);
    const QString factor = enrolled.json()[u"id"_s].toString();
    const QString secret = enrolled.json()[u"totp"_s][u"secret"_s].toString();
    // Each call opens a new challenge on the same factor, which lets the test tell the limit of a
    // challenge from the limit of the factor.
    const auto challenge = [&] {
        return m_client
            .sendJson("POST", u"/auth/v1/factors/"_s + factor + u"/challenge"_s, obj({}), token)
            .json()[u"id"_s]
            .toString();
    };
    const auto verifyCode = [&](const QString& id, const QString& code) {
        return m_client.sendJson("POST", u"/auth/v1/factors/"_s + factor + u"/verify"_s,
                                 obj({{u"challenge_id"_s, id}, {u"code"_s, code}}), token);
    };
    // A code belongs to a 30-second step counted from the epoch: second 1700000015 falls in step
    // 56666667. The wrong code is 000000, unless that happens to be the right one, and then 000001
    // is taken.
    const QString right = AuthTotp::code(secret, QDateTime::currentSecsSinceEpoch() / 30);
    const QString wrong = right == u"000000"_s ? u"000001"_s : u"000000"_s;
    // Three wrong codes end a challenge.
    const QString first = challenge();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(verifyCode(first, wrong).status, 422);
    // The right code is worked out again from the clock, as the step may have moved on since the
    // guesses. It must fail because the challenge is over, not because the code is wrong.
    QCOMPARE(verifyCode(first, AuthTotp::code(secret, QDateTime::currentSecsSinceEpoch() / 30))
                 .json()[u"code"_s]
                 .toString(),
             u"mfa_challenge_expired"_s);
    // More wrong codes on a new challenge lock the factor: the right code waits too.
    const QString second = challenge();
    for (int i = 0; i < 2; ++i)
        QCOMPARE(verifyCode(second, wrong).status, 422);
    // The second challenge took two wrong codes and this one takes one, so neither reaches the
    // three that end a challenge. The refusal that follows can come only from the count kept
    // across challenges: 3 + 2 + 1 = 6 wrong codes.
    const QString third = challenge();
    QCOMPARE(verifyCode(third, wrong).status, 422);
    const auto locked =
        verifyCode(third, AuthTotp::code(secret, QDateTime::currentSecsSinceEpoch() / 30));
    QCOMPARE(locked.status, 429);
    QCOMPARE(locked.json()[u"code"_s].toString(), u"over_request_rate_limit"_s);
}

// Rows are built before any account exists, so {me} and {other} stand for ids that the test fills
// in later. An empty object means that the request has no body.
void AuthAttacksTest::passwordAloneActsForNoOneOnceAFactorIsVerified_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("read direct messages")
        << QByteArray("GET") << u"/rest/v1/messages?select=id,content"_s << QJsonObject{};
    QTest::newRow("send a message") << QByteArray("POST") << u"/rest/v1/rpc/get_or_create_chat"_s
                                    << QJsonObject{{u"p_other_user_id"_s, u"{other}"_s}};
    QTest::newRow("ask for the account's deletion")
        << QByteArray("PATCH") << u"/rest/v1/profiles?id=eq.{me}"_s
        << QJsonObject{{u"status"_s, u"pending_delete"_s}};
    QTest::newRow("list own files") << QByteArray("POST") << u"/storage/v1/object/list/avatars"_s
                                    << QJsonObject{{u"prefix"_s, u"{me}"_s}};
}

// Once the account has a verified factor, a password-only session reaches the code endpoints
// and nothing else; the same session after the code acts for the account again.
void AuthAttacksTest::passwordAloneActsForNoOneOnceAFactorIsVerified() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QString email;
    const QString me = createUser(&email, u"owner-pass-9"_s);
    QString otherEmail;
    const QString other = createUser(&otherEmail, u"other-pass-9"_s);
    QVERIFY(!me.isEmpty() && !other.isEmpty());
    path.replace(u"{me}"_s, me);
    // Replaces the placeholders in top-level string values only; a nested value in a new row would
    // keep its placeholder.
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it->isString())
            *it = it->toString().replace(u"{me}"_s, me).replace(u"{other}"_s, other);
    const QString enrolling = signIn(email, u"owner-pass-9"_s).json()[u"access_token"_s].toString();
    const auto enrolled = m_client.sendJson("POST", u"/auth/v1/factors"_s,
                                            obj({{u"factor_type"_s, u"totp"_s}}), enrolling);
    QCOMPARE(enrolled.status, 200);
    const QString factor = enrolled.json()[u"id"_s].toString();
    const QString secret = enrolled.json()[u"totp"_s][u"secret"_s].toString();
    // Opens a challenge and answers it with the code of the given step. The access token in the
    // reply is the one that counts as having passed the factor.
    const auto giveCode = [&](const QString& token, qint64 step) {
        const QString challenge =
            m_client
                .sendJson("POST", u"/auth/v1/factors/"_s + factor + u"/challenge"_s, obj({}), token)
                .json()[u"id"_s]
                .toString();
        return m_client.sendJson(
            "POST", u"/auth/v1/factors/"_s + factor + u"/verify"_s,
            obj({{u"challenge_id"_s, challenge}, {u"code"_s, AuthTotp::code(secret, step)}}),
            token);
    };
    const qint64 step = QDateTime::currentSecsSinceEpoch() / 30;
    // This first accepted code turns the enrolled factor into a verified one. Sessions opened from
    // here on with the password alone should be held back.
    QCOMPARE(giveCode(enrolling, step).status, 200);

    const auto call = [&](const QString& token) {
        return m_client.send(method, path,
                             body.isEmpty() ? QByteArray()
                                            : QJsonDocument(body).toJson(QJsonDocument::Compact),
                             token, {{"Content-Type", "application/json"}});
    };
    const QString passwordOnly =
        signIn(email, u"owner-pass-9"_s).json()[u"access_token"_s].toString();
    const auto refused = call(passwordOnly);
    QVERIFY2(refused.status == 403, refused.body.constData());
    // The code for the current step was spent on verifying the factor, so this uses the next one.
    // The test relies on the server accepting a code one step ahead of the clock.
    const auto raised = giveCode(passwordOnly, step + 1);
    QCOMPARE(raised.status, 200);
    const auto allowed = call(raised.json()[u"access_token"_s].toString());
    // The rows succeed with different statuses, so the check asks only that the request is no
    // longer forbidden and doesn't fail inside the server.
    QVERIFY2(allowed.status != 403 && allowed.status < 500, allowed.body.constData());
    // Read with the service key, independently of either session: the PATCH row must have taken
    // effect in the end, and the other rows must have left the status alone.
    const auto profile = m_client.send("GET", u"/rest/v1/profiles?select=status&id=eq."_s + me, {},
                                       m_client.backend().serviceKey);
    QCOMPARE(profile.json()[0][u"status"_s].toString(),
             method == "PATCH" ? u"pending_delete"_s : u"active"_s);
}

// Six wrong passwords are each answered with a plain 400; the seventh attempt has the right
// password and still gets 429. The lock thus gives no hint that a guess was correct.
void AuthAttacksTest::passwordGuessesLockTheAddress() {
    QString email;
    QVERIFY(!createUser(&email, u"owner-pass-6"_s).isEmpty());
    for (int i = 0; i < 6; ++i)
        QCOMPARE(signIn(email, u"guess-"_s + QString::number(i)).status, 400);
    const auto locked = signIn(email, u"owner-pass-6"_s);
    QCOMPARE(locked.status, 429);
    QCOMPARE(locked.json()[u"code"_s].toString(), u"over_request_rate_limit"_s);
}

void AuthAttacksTest::codeGuessesLockTheClientAddress() {
    // Guesses spread over many addresses still count against the one client.
    const QHostAddress source(0x7f000000u | (2u + QRandomGenerator::global()->bounded(250u)) << 8 |
                              (2u + QRandomGenerator::global()->bounded(250u)));
    int status = 0;
    int tries = 0;
    // Counts the guesses answered with 403. Any other status ends the loop, including the -1 and 0
    // of a failed connection, which the comparison with 429 then reports. A lock on the 31st
    // request leaves tries at 30; with no lock at all, the loop stops at 80 with the status still
    // 403.
    for (; tries < 80; ++tries) {
        status = postFrom(source, m_client.backend(), u"/auth/v1/verify"_s,
                          {{u"email"_s, freshEmail(u"walk"_s)},
                           {u"token"_s, u"123456"_s},
                           {u"type"_s, u"email"_s}});
        if (status != 403)
            break;
    }
    QCOMPARE(status, 429);
    // At least 20 wrong codes must pass first, so that a client with honest mistakes isn't shut
    // out early.
    QVERIFY2(tries >= 20, "locked before the allowance");
    // Other clients are not affected.
    QCOMPARE(verify(freshEmail(u"other"_s), u"123456"_s, u"email"_s).status, 403);
}

// A room that belongs to another user still gives a token, but one without publishing rights. The
// last row adds an "x" to a real id, so matching only the beginning of the name would not be
// enough.
void AuthAttacksTest::roomTokenGivesOnlyTheRoomsRights_data() {
    QTest::addColumn<QString>("room"); // %1: the caller's id, %2: another user's
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("publishes");
    QTest::newRow("own room") << u"live_%1"_s << 200 << true;
    QTest::newRow("someone else's room") << u"live_%2"_s << 200 << false;
    QTest::newRow("a room of no one") << u"backstage"_s << 403 << false;
    QTest::newRow("a lookalike of another's room") << u"live_%2x"_s << 403 << false;
}

void AuthAttacksTest::roomTokenGivesOnlyTheRoomsRights() {
    QFETCH(QString, room);
    QFETCH(int, status);
    QFETCH(bool, publishes);
    const BackendTestClient::User me = m_client.newUser(), other = m_client.newUser();
    room.replace(u"%1"_s, me.id).replace(u"%2"_s, other.id);
    const auto r = m_client.sendJson("POST", u"/functions/v1/livekit_token"_s,
                                     obj({{u"identity"_s, me.id}, {u"room"_s, room}}), me.token);
    QCOMPARE(r.status, status);
    // A refused request has no token to inspect, so those rows end here.
    if (status != 200)
        return;
    // A JWT is header, payload and signature joined by dots. The rights are in the middle part, as
    // base64url-encoded JSON; the signature isn't checked here.
    const QList<QByteArray> parts = r.json()[u"token"_s].toString().toUtf8().split('.');
    QCOMPARE(parts.size(), 3);
    const QJsonObject video =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding))
            .object()[u"video"_s]
            .toObject();
    // The token must name exactly the room asked for, and media and data publishing must follow
    // the same rule. Subscribing is allowed in both granted rows.
    QCOMPARE(video[u"room"_s].toString(), room);
    QCOMPARE(video[u"canPublish"_s].toBool(), publishes);
    QCOMPARE(video[u"canPublishData"_s].toBool(), publishes);
    QVERIFY(video[u"canSubscribe"_s].toBool());
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(AuthAttacksTest)
#include "auth_attacks_test.moc"
