/*
 * Holds back the answer to a token refresh, changes the session meanwhile, then delivers the
 * answer and checks who wins. Each data row names one change and the refresh token expected
 * afterwards. A fake network holds the first account's refresh and answers the other requests from
 * a handler, while a fixed clock makes the expiry times exact. The outcome is compared in memory,
 * in the secure store, in the emitted events and in the realtime client, which must all agree.
 */
#include "session_race_test.h"

#include "held_network_manager.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_support.h"

#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/session.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace halvio::supabase::test {

using namespace Qt::StringLiterals;

namespace session_race {

// In milliseconds, while expires_at in a session is in seconds, hence the division by 1000
// wherever an expiry is built.
constexpr qint64 kRaceNowMs = 1767225600000;
// Must be the key the client itself derives; the 127 is the first label of the host in the
// client's URL, so the two change together.
const QString kSessionKey = u"sb-127-auth-token"_s;
const QString kUserA = u"aaaaaaaa-1111-4111-8111-111111111111"_s;
const QString kUserB = u"bbbbbbbb-2222-4222-8222-222222222222"_s;

QJsonObject user(const QString& id) {
    return QJsonObject{{u"id"_s, id}, {u"email"_s, QString(id.left(8) + u"@example.com"_s)}};
}

// expires_in stays at 3600 whatever expiresAt says; the tests vary the absolute time alone.
QJsonObject session(const QString& userId, const QString& access, const QString& refresh,
                    qint64 expiresAt) {
    return QJsonObject{{u"access_token"_s, access},   {u"token_type"_s, u"bearer"_s},
                       {u"expires_in"_s, 3600},       {u"expires_at"_s, expiresAt},
                       {u"refresh_token"_s, refresh}, {u"user"_s, user(userId)}};
}

CannedResponse raceAnswer(int status, const QJsonObject& body) {
    return CannedResponse{
        status,
        {{"content-type", "application/json"}, {"x-supabase-api-version", "2024-01-01"}},
        QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// Reads the store directly, past the client. The outer optional is the finished call and the inner
// one the entry, so a failed read and a missing entry both give an empty string, which equals the
// empty expectation of the signed-out rows.
QString storedRefreshToken() {
    auto read = ::halvio::test::start(SecureStore::instance().read(kSessionKey));
    if (!read->wait() || !read->value || !*read->value)
        return {};
    return QJsonDocument::fromJson((*read->value)->toUtf8())
        .object()
        .value(u"refresh_token")
        .toString();
}

} // namespace session_race

using namespace session_race;

void SessionRaceTest::init() {
    SecureStore::useInMemoryBackend();
}

void SessionRaceTest::refreshFinishingAfterSessionChange_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expectedRefreshToken"); // of the session afterwards, "" for none
    QTest::addColumn<bool>("refreshApplies");

    QTest::newRow("nothing meanwhile") << u"none"_s << u"ra2"_s << true;
    QTest::newRow("profile update meanwhile") << u"update"_s << u"ra2"_s << true;
    QTest::newRow("sign-out") << u"sign-out"_s << QString() << false;
    QTest::newRow("add a new account") << u"add-account"_s << QString() << false;
    // Here rb1 is exchanged for rb2, which has an hour left. In the next row rb2 has 60 s left, so
    // asking for the session exchanges it again for rb3.
    QTest::newRow("account switch") << u"switch"_s << u"rb2"_s << false;
    QTest::newRow("switch to an account due for a refresh")
        << u"switch-then-ask"_s << u"rb3"_s << false;
}

void SessionRaceTest::refreshFinishingAfterSessionChange() {
    QFETCH(QString, action);
    QFETCH(QString, expectedRefreshToken);
    QFETCH(bool, refreshApplies);

    // 110 s left: due for a refresh, still good for requests.
    const qint64 expiresAt = kRaceNowMs / 1000 + 110;
    {
        // Stored before the client is built, so the client finds it as it starts.
        auto write = ::halvio::test::start(SecureStore::instance().write(
            kSessionKey,
            QString::fromUtf8(QJsonDocument(session(kUserA, u"eyJ.a1"_s, u"ra1"_s, expiresAt))
                                  .toJson(QJsonDocument::Compact))));
        QVERIFY(write->wait());
    }
    HeldNetworkManager network;
    // Matches the token with its quotes in the JSON body, so just the first account's refresh is
    // held and those of rb1 and rb2 go through.
    network.holdIf = [](const QByteArray& url, const QByteArray& body) {
        return url.contains("grant_type=refresh_token") && body.contains("\"ra1\"");
    };
    // Answers at once. The comparison with "switch" is exact, so switch-then-ask gets the 60 s
    // expiry.
    network.handler = [&](const CapturedRequest& r) -> std::optional<CannedResponse> {
        if (r.url.contains("grant_type=refresh_token") && r.body.contains("\"rb1\""))
            return raceAnswer(200,
                              session(kUserB, u"eyJ.b2"_s, u"rb2"_s,
                                      kRaceNowMs / 1000 + (action == u"switch"_s ? 3600 : 60)));
        if (r.url.contains("grant_type=refresh_token") && r.body.contains("\"rb2\""))
            return raceAnswer(200,
                              session(kUserB, u"eyJ.b3"_s, u"rb3"_s, kRaceNowMs / 1000 + 3600));
        if (r.url.contains("/logout"))
            return CannedResponse{204, {{"x-supabase-api-version", "2024-01-01"}}, {}};
        if (r.method == "PUT" && r.url.contains("/user"))
            return raceAnswer(200, user(kUserA));
        return std::nullopt;
    };
    SupabaseClientOptions options;
    options.networkAccessManager = &network;
    options.clock = [] { return kRaceNowMs; };
    // With automatic refresh off, refreshes start where the steps below ask for them and no timer
    // adds one.
    options.auth.autoRefreshToken = false;
    SupabaseClient client(u"http://127.0.0.1:54321"_s, u"ANON_KEY"_s, options);
    AuthClient& auth = client.auth();
    QVERIFY(halvio::test::waitFor([&] { return auth.isInitialized(); }));
    // Confirms that the client loaded the stored session, without which the race would have
    // nothing to refresh.
    QCOMPARE(auth.currentSession()->refreshToken, u"ra1"_s);

    QStringList events; // event and the access token it carries
    connect(&auth, &AuthClient::authStateChanged, this, [&](const AuthState& s) {
        // Gives entries such as "TOKEN_REFRESHED eyJ.a2"; an event without a session ends in the
        // space.
        events.append(toString(s.event) + u' ' + (s.session ? s.session->accessToken : QString()));
    });
    QList<QPair<QString, QString>> outlived;
    connect(&auth, &AuthClient::refreshOutlivedSession, this,
            [&](const QString& old, const Session& fresh) {
                outlived.append({old, fresh.refreshToken});
            });

    auto refresh = ::halvio::test::start(auth.refreshSession());
    // From here the refresh is suspended between its request and its answer, and the chosen action
    // runs to its end in that gap.
    QVERIFY(halvio::test::waitFor([&] { return network.held.size() == 1; }));

    if (action == u"sign-out") {
        auto run = ::halvio::test::start(auth.signOut(SignOutScope::Local));
        QVERIFY(run->wait() && !run->backendError);
    } else if (action == u"add-account") {
        auto run = ::halvio::test::start(auth.forgetLocalSession());
        QVERIFY(run->wait() && !run->backendError);
    } else if (action.startsWith(u"switch")) {
        auto run = ::halvio::test::start(auth.setSession(u"rb1"_s));
        QVERIFY(run->wait() && !run->backendError);
    } else if (action == u"update") {
        UserAttributes attributes;
        attributes.data = QJsonObject{{u"name"_s, u"A"_s}};
        auto run = ::halvio::test::start(auth.updateUser(attributes));
        QVERIFY(run->wait() && !run->backendError);
    }
    std::shared_ptr<::halvio::test::Pending<std::optional<Session>>> asked;
    if (action == u"switch-then-ask") {
        // The new account's own refresh, not the old account's answer still in flight.
        asked = ::halvio::test::start(auth.getSession());
        // If getSession joined the old account's refresh it would time out here, because that
        // answer is delivered further down.
        QVERIFY(asked->wait(3000));
        QVERIFY(!asked->backendError && *asked->value);
        QCOMPARE((*asked->value)->accessToken, u"eyJ.b3"_s);
    }
    // The action must not have finished the old refresh early, or the delivery below would no
    // longer test a late answer.
    QVERIFY(!refresh->done);

    QVERIFY(network.held.first());
    // The server's answer is a success in every row; what differs is whether the session it
    // belongs to is still the current one.
    network.held.first()->deliver(
        raceAnswer(200, session(kUserA, u"eyJ.a2"_s, u"ra2"_s, kRaceNowMs / 1000 + 3600)));
    QVERIFY(refresh->wait());

    QCOMPARE(auth.currentSession() ? auth.currentSession()->refreshToken : QString(),
             expectedRefreshToken);
    // Memory and store are checked separately, since a late write to the store alone would bring
    // the old session back at the next start.
    QCOMPARE(storedRefreshToken(), expectedRefreshToken);
    QCOMPARE(events.contains(u"TOKEN_REFRESHED eyJ.a2"_s), refreshApplies);
    // Stricter than the line above: no event of any kind may carry the late access token.
    QVERIFY2(refreshApplies || !events.join(u';').contains(u"eyJ.a2"_s),
             qPrintable(events.join(u';')));
    if (refreshApplies) {
        QVERIFY(!refresh->backendError);
        QCOMPARE(refresh->value->refreshToken, u"ra2"_s);
        QVERIFY(outlived.isEmpty());
        // The realtime client has to follow the refreshed token too, not just the auth client.
        QCOMPARE(client.realtime().accessToken(), u"eyJ.a2"_s);
    } else {
        QVERIFY(refresh->backendError);
        // The caller gets an error although the server answered 200, so it cannot take the old
        // account's tokens for the current session.
        QCOMPARE(refresh->backendError->code, u"session_changed"_s);
        // The server retired ra1: whoever saved it is told the tokens that replace it.
        QCOMPARE(outlived, (QList<QPair<QString, QString>>{{u"ra1"_s, u"ra2"_s}}));
        QVERIFY(client.realtime().accessToken() != u"eyJ.a2"_s);
    }
}

} // namespace halvio::supabase::test
