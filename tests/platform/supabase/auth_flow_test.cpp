/*
 * Drives a SupabaseClient through its session handling with canned HTTP answers, an in-memory
 * secure store and a clock the test controls, so token expiry does not depend on the real time.
 * The tests seed the store, prepare the answers, build the client, and then compare the emitted
 * auth events, the captured requests and what is left in the store. A stored session has to be
 * written before the client is built, because the client loads it while it initialises. Listeners
 * that should see the startup events must be attached before the test waits for initialisation.
 */
#include "auth_flow_test.h"

#include "capture_network_manager.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_support.h"

#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace halvio::supabase::test {

using namespace Qt::StringLiterals;

namespace {

// Milliseconds, as the client's clock returns them. expires_at in a session is in seconds, so the
// tests divide this by 1000 before adding an offset.
constexpr qint64 kAuthNowMs = 1767225600000;
const QString kBase = u"http://127.0.0.1:54321"_s;
// Must be the key the client itself uses for kBase, or a seeded session would go unnoticed.
const QString kKey = u"sb-127-auth-token"_s;
const QString kVerifierKey = u"supabase.auth.token-code-verifier"_s;

// expiresAt is in seconds. expires_in stays at 3600 whatever expiresAt says, so the tests that
// seed a nearly or fully expired session rely on the client going by expires_at.
QJsonObject sessionJson(const QString& access, const QString& refresh, qint64 expiresAt) {
    return QJsonObject{{u"access_token"_s, access},
                       {u"token_type"_s, u"bearer"_s},
                       {u"expires_in"_s, 3600},
                       {u"expires_at"_s, expiresAt},
                       {u"refresh_token"_s, refresh},
                       {u"user"_s, QJsonObject{{u"id"_s, u"11111111-1111-4111-8111-111111111111"_s},
                                               {u"email"_s, u"user@example.com"_s}}}};
}

CannedResponse json(int status, const QJsonObject& body) {
    return CannedResponse{
        status,
        {{"content-type", "application/json"}, {"x-supabase-api-version", "2024-01-01"}},
        QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// Waits for the write to finish, so the value is in place before the test builds a client that
// reads it.
void store(const QString& key, const QString& value) {
    auto write = halvio::test::start(SecureStore::instance().write(key, value));
    QVERIFY(write->wait());
}

// A failed read and an absent key both give nullopt. The tests use that to check that a key has
// been removed.
std::optional<QString> stored(const QString& key) {
    auto read = halvio::test::start(SecureStore::instance().read(key));
    // The outer optional tells whether the read delivered a result; the inner one, returned below,
    // tells whether the key exists.
    if (!read->wait() || !read->value)
        return std::nullopt;
    return *read->value;
}

// The client gets a pointer to the network manager, so the tests declare the manager first and it
// is destroyed after the client.
SupabaseClientOptions options(CaptureNetworkManager& network) {
    SupabaseClientOptions o;
    o.networkAccessManager = &network;
    o.clock = [] { return kAuthNowMs; };
    // With the timer-driven refresh off, a refresh comes only from start-up or from a call the
    // test makes, which keeps the request counts exact.
    o.auth.autoRefreshToken = false;
    o.rest.maxRetries = 0;
    return o;
}

} // namespace

// Qt Test runs this before each test function and before each data row, so the real secure store
// is not touched.
void AuthFlowTest::init() {
    SecureStore::useInMemoryBackend();
}

// In these rows exchanged is both the expected result of the call and whether a session exists
// afterwards. An empty errorCode means that no auth state may carry an error.
void AuthFlowTest::incomingLink_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("verifierHeld");
    QTest::addColumn<bool>("exchanged");
    QTest::addColumn<QString>("errorCode");

    QTest::newRow("code of a flow this installation started")
        << u"halvio://auth-callback?code=abc"_s << true << true << QString();
    // Same link as above but without a stored verifier: it is ignored quietly, with neither a
    // request nor an error.
    QTest::newRow("code nobody here asked for")
        << u"halvio://auth-callback?code=abc"_s << false << false << QString();
    // The tokens look complete and a verifier is held, yet no session may be taken from the
    // fragment. Otherwise a link could sign the user in to a session this installation never
    // started.
    QTest::newRow("raw tokens in the fragment")
        << u"halvio://auth-callback#access_token=eyJ.x.y&refresh_token=r1&expires_in=3600&token_type=bearer&type=magiclink"_s
        << true << false << QString();
    // The plus signs stand for spaces in form encoding; the test checks that they are gone from
    // the message.
    QTest::newRow("expired link")
        << u"halvio://auth-callback#error=access_denied&error_code=otp_expired&error_description=Email+link+is+invalid+or+has+expired"_s
        << true << false << u"otp_expired"_s;
    // The link carries an error and a code, and a verifier is held. The error has to win, so the
    // code is not exchanged.
    QTest::newRow("error in the query of a code link")
        << u"halvio://auth-callback?error=server_error&error_code=flow_state_expired&error_description=Flow+expired&code=abc"_s
        << true << false << u"flow_state_expired"_s;
}

void AuthFlowTest::incomingLink() {
    QFETCH(QString, link);
    QFETCH(bool, verifierHeld);
    QFETCH(bool, exchanged);
    QFETCH(QString, errorCode);

    if (verifierHeld)
        store(kVerifierKey, u"v-123"_s);
    CaptureNetworkManager network;
    // Queued for the refused links too, so a wrongly sent request would succeed and show up in the
    // checks below.
    network.responses.append(
        json(200, sessionJson(u"eyJ.new.token"_s, u"r2"_s, kAuthNowMs / 1000 + 3600)));
    SupabaseClient client(kBase, u"ANON_KEY"_s, options(network));
    QList<AuthState> states;
    QObject context;
    client.auth().onAuthStateChange(&context, [&](const AuthState& s) { states.append(s); });

    auto handled = halvio::test::start(client.auth().handleIncomingLink(QUrl(link)));
    QVERIFY(handled->wait());
    // A refused link is not a failed call: the result is false, and an error named in the link
    // arrives through the auth state instead.
    QVERIFY(!handled->backendError);
    QCOMPARE(*handled->value, exchanged);
    QCOMPARE(client.auth().currentSession().has_value(), exchanged);

    if (exchanged) {
        QCOMPARE(network.requests.size(), 1);
        const CapturedRequest& request = network.requests.first();
        QCOMPARE(request.url, QByteArray("http://127.0.0.1:54321/auth/v1/token?grant_type=pkce"));
        // The body pairs the code from the link with the seeded verifier, which shows that the
        // verifier came from the store.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{u"auth_code"_s, u"abc"_s}, {u"code_verifier"_s, u"v-123"_s}}));
        QVERIFY(!stored(kVerifierKey)); // used once
        QCOMPARE(toString(states.last().event), u"SIGNED_IN"_s);
    } else {
        QVERIFY2(network.requests.isEmpty(), "a refused link must not reach the server");
    }
    // Searches all recorded states, since the error need not be in the last one.
    const auto error = std::find_if(states.begin(), states.end(),
                                    [](const AuthState& s) { return s.error.has_value(); });
    if (errorCode.isEmpty()) {
        QVERIFY(error == states.end());
    } else {
        QVERIFY(error != states.end());
        QCOMPARE(error->error->code, errorCode);
        QVERIFY(!error->error->message.contains(u'+'));
    }
}

// Checks that two session reads, a table query and an explicit refresh, all started while the
// token is about to expire, lead to one refresh request and all end up with its result.
void AuthFlowTest::concurrentCallersShareOneRefresh() {
    // The clock and the handler both hold this by reference, so advancing it moves the client's
    // time as well.
    qint64 now = kAuthNowMs;
    store(kKey, QString::fromUtf8(
                    QJsonDocument(sessionJson(u"eyJ.old.token"_s, u"r1"_s, kAuthNowMs / 1000 + 200))
                        .toJson(QJsonDocument::Compact)));
    CaptureNetworkManager network;
    int refreshes = 0;
    // A handler instead of a queue, because the answer depends on the URL and surplus refreshes
    // must be counted, not run out of answers.
    network.handler = [&](const CapturedRequest& r) -> std::optional<CannedResponse> {
        if (r.url.contains("grant_type=refresh_token")) {
            ++refreshes;
            return json(200, sessionJson(u"eyJ.new.token"_s, u"r2"_s, now / 1000 + 3600));
        }
        return CannedResponse{200, {{"content-type", "application/json"}}, "[]"};
    };
    SupabaseClientOptions o = options(network);
    o.clock = [&now] { return now; };
    SupabaseClient client(kBase, u"ANON_KEY"_s, o);
    QStringList events;
    connect(&client.auth(), &AuthClient::authStateChanged, this,
            [&](const AuthState& s) { events.append(toString(s.event)); });
    QVERIFY(halvio::test::waitFor([&] { return client.auth().isInitialized(); }));
    // The stored token has 200 s left at this point, which is still enough to use it without a
    // refresh.
    QCOMPARE(refreshes, 0);
    QCOMPARE(events, (QStringList{u"SIGNED_IN"_s, u"INITIAL_SESSION"_s}));
    events.clear();

    now += 150 * 1000; // 50 s left: every caller now wants a fresh token
    // All four calls are started before any is waited for, so they overlap. Waiting in between
    // would let the first refresh finish and hide a second one.
    auto a = halvio::test::start(client.auth().getSession());
    auto b = halvio::test::start(client.auth().getSession());
    auto c = halvio::test::start(client.from(u"posts"_s).select().execute());
    auto d = halvio::test::start(client.auth().refreshSession());
    QVERIFY(a->wait() && b->wait() && c->wait() && d->wait());
    QVERIFY(!a->backendError && !b->backendError && !c->backendError && !d->backendError);
    QCOMPARE(refreshes, 1);
    // The event must not be repeated per caller either. The startup events were cleared above, so
    // this list holds just what the four calls caused.
    QCOMPARE(events, QStringList{u"TOKEN_REFRESHED"_s});
    QCOMPARE((*a->value)->accessToken, u"eyJ.new.token"_s);
    QCOMPARE((*b->value)->accessToken, u"eyJ.new.token"_s);
    QCOMPARE(d->value->refreshToken, u"r2"_s);
    // The query has to wait for the refresh before it can be sent, so it is the last request and
    // carries the new token.
    const CapturedRequest& rest = network.requests.last();
    QVERIFY(rest.url.contains("/rest/v1/posts"));
    QVERIFY(std::any_of(rest.headers.begin(), rest.headers.end(), [](const auto& h) {
        return h.first == "authorization" && h.second == "Bearer eyJ.new.token";
    }));
    QCOMPARE(client.realtime().accessToken(), u"eyJ.new.token"_s);
    // The rotated refresh token must reach the store too; otherwise the next start would load r1,
    // which has already been spent.
    const auto saved = QJsonDocument::fromJson(stored(kKey).value_or(QString()).toUtf8()).object();
    QCOMPARE(saved.value(u"refresh_token").toString(), u"r2"_s);
}

void AuthFlowTest::lateListenerGetsLatestStateUntilItsContextGoes() {
    store(kKey, QString::fromUtf8(
                    QJsonDocument(sessionJson(u"eyJ.t"_s, u"r1"_s, kAuthNowMs / 1000 + 3600))
                        .toJson(QJsonDocument::Compact)));
    CaptureNetworkManager network;
    // Answers the sign-out. The stored session has 3600 s left, so start-up needs no refresh that
    // would use it up.
    network.responses.append(CannedResponse{204, {{"x-supabase-api-version", "2024-01-01"}}, {}});
    SupabaseClient client(kBase, u"ANON_KEY"_s, options(network));
    QVERIFY(halvio::test::waitFor([&] { return client.auth().isInitialized(); }));

    QList<AuthState> seen;
    auto context = std::make_unique<QObject>();
    // Attached after initialisation, so the listener missed the original event. The event loop
    // does not run before the size check, so the replay has to happen inside this call.
    client.auth().onAuthStateChange(context.get(), [&](const AuthState& s) { seen.append(s); });
    QCOMPARE(seen.size(), 1); // replayed at once
    QCOMPARE(toString(seen.first().event), u"INITIAL_SESSION"_s);
    QVERIFY(seen.first().session);
    QCOMPARE(seen.first().session->accessToken, u"eyJ.t"_s);

    // Destroying the context must end the subscription. It goes before the sign-out, whose event
    // would otherwise be appended to seen.
    context.reset();
    auto out = halvio::test::start(client.auth().signOut(SignOutScope::Local));
    QVERIFY(out->wait());
    QVERIFY(!out->backendError);
    QCOMPARE(seen.size(), 1); // its context is gone
    // Shows that the sign-out did take effect, so the unchanged count above is not just the lack
    // of an event.
    QVERIFY(!client.auth().currentSession());
    QVERIFY(!stored(kKey));
}

void AuthFlowTest::refusedStoredSessionSignsOut() {
    // Expired 60 s before the test clock, so the client has to try a refresh while it initialises.
    store(kKey, QString::fromUtf8(
                    QJsonDocument(sessionJson(u"eyJ.old"_s, u"r-gone"_s, kAuthNowMs / 1000 - 60))
                        .toJson(QJsonDocument::Compact)));
    CaptureNetworkManager network;
    network.responses.append(json(400, QJsonObject{{u"code"_s, u"refresh_token_not_found"_s},
                                                   {u"message"_s, u"Invalid Refresh Token"_s}}));
    SupabaseClient client(kBase, u"ANON_KEY"_s, options(network));
    QStringList events;
    connect(&client.auth(), &AuthClient::authStateChanged, this,
            [&](const AuthState& s) { events.append(toString(s.event)); });
    // A refused refresh must still let initialisation finish, or callers waiting for it would
    // hang.
    QVERIFY(halvio::test::waitFor([&] { return client.auth().isInitialized(); }));
    // INITIAL_SESSION follows even though no session is left, so listeners can count on it to mark
    // the end of start-up.
    QCOMPARE(events, (QStringList{u"SIGNED_OUT"_s, u"INITIAL_SESSION"_s}));
    QVERIFY(!client.auth().currentSession());
    QVERIFY(!stored(kKey));
    QCOMPARE(network.requests.size(), 1); // not retried: the server said no
}

} // namespace halvio::supabase::test
