/*
 * Runs the sign-in session of one account against the auth service: it restores the session at
 * start-up, obtains it by password, one-time code or PKCE link, refreshes it before expiry and
 * ends it. Calls go through initialize(), makeRequest(), request() and, where a session is
 * expected, sessionCall(). saveSession() and removeSession() update memory, secure store and
 * listeners. m_sessionGeneration counts session changes, so a refresh that finishes late can be
 * recognised and dropped. Each co_await may outlive the client, which is why a QPointer is checked
 * before members are used again.
 */
#include "platform/supabase/auth_client.h"

#include "platform/async/cancelled_error.h"
#include "platform/async/one_shot.h"
#include "platform/store/secure_read.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_mfa_api.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/pkce.h"
#include "platform/supabase/query_encoding.h"
#include "platform/supabase/supabase_logging.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QUrlQuery>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// A session with less than this left is refreshed before it is handed out, so a token does not run
// out while a request that carries it is under way.
constexpr qint64 kRefreshMarginSeconds = 90;
constexpr int kTickMs = 30000;
// Counted in ticks of 30 seconds. The timer thus refreshes once less than 120 seconds remain,
// which is before the 90-second margin makes a caller wait for it.
constexpr int kTickThreshold = 3;
const QByteArray kApiVersion = QByteArrayLiteral("2024-01-01");

// Without a captcha token the result is an empty object, so the request field that carries it is
// still present.
QJsonObject metaSecurity(const QString& captchaToken) {
    QJsonObject meta;
    if (!captchaToken.isEmpty())
        meta.insert(u"captcha_token", captchaToken);
    return meta;
}

// A success answer must be a JSON object; anything else (a proxy page, a cut-off body) is a
// failure, not an empty result.
QJsonObject answerObject(const HttpResponse& response) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw BackendError(BackendError::Kind::Auth, response.status,
                           u"unreadable answer from the auth service"_s, u"unreadable_answer"_s);
    return doc.object();
}

bool isApiVersioned(const HttpResponse& response) {
    const QByteArray version = response.header("x-supabase-api-version");
    // Versions are year-month-day texts with leading zeros, so comparing them byte by byte also
    // orders them by time. A missing header means an unversioned answer, whose errors are parsed
    // differently.
    return !version.isEmpty() && version >= kApiVersion;
}

QString scopeName(SignOutScope scope) {
    switch (scope) {
    case SignOutScope::Local:
        return u"local"_s;
    case SignOutScope::Others:
        return u"others"_s;
    case SignOutScope::Global:
        // Global shares the final return, which also gives the compiler a result for values
        // outside the enum.
        break;
    }
    return u"global"_s;
}

// Status 0 marks a failure that arose in this client and not in an answer from the server.
BackendError clientError(const QString& message, const QString& code = {}) {
    return BackendError(BackendError::Kind::Client, 0, message, code);
}

} // namespace

// State of one refresh, shared by the coroutine that runs it and those that wait for it. A shared
// pointer keeps it alive when m_refresh is replaced by a refresh for another token. Once finished,
// it holds either a session or an error.
struct AuthClient::RefreshFlight {
    QString refreshToken;
    quint64 generation = 0;
    bool done = false;
    OneShot<> finished; // resolved when done, or when the client goes first
    std::optional<Session> session;
    std::optional<BackendError> error;
};

AuthClient::AuthClient(QString authUrl, QPointer<HttpTransport> transport,
                       SupabaseClientOptions::Auth options, QString storageKey, QObject* parent)
    : QObject(parent)
    , m_authUrl(std::move(authUrl))
    , m_transport(std::move(transport))
    , m_options(std::move(options))
    , m_storageKey(std::move(storageKey))
    , m_mfa(std::make_unique<AuthMfaApi>(*this)) {
    m_refreshTimer.setInterval(kTickMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AuthClient::autoRefreshTick);
}

AuthClient::~AuthClient() {
    // Whoever waits for the start-up or a refresh resumes (and finds the client gone).
    m_startup.resolve();
    if (m_refresh)
        m_refresh->finished.resolve();
}

void AuthClient::setClock(std::function<qint64()> clock) {
    m_clock = std::move(clock);
}

qint64 AuthClient::nowSeconds() const {
    const qint64 ms = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    // Rounds to the nearest second: 1499 ms gives 1, and 1500 ms gives 2. The clock set by
    // setClock() must therefore deliver milliseconds since the epoch.
    return (ms + 500) / 1000;
}

AuthMfaApi& AuthClient::mfa() {
    return *m_mfa;
}

std::optional<User> AuthClient::currentUser() const {
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

QMetaObject::Connection
AuthClient::onAuthStateChange(QObject* context, std::function<void(const AuthState&)> listener) {
    const QMetaObject::Connection connection =
        connect(this, &AuthClient::authStateChanged, context, listener);
    // A listener that joins after start-up gets the latest state at once by a direct call. Before
    // that it gets nothing here, because the start-up events are still to come and it would
    // otherwise hear a state twice.
    if (m_initialized && m_latest)
        listener(*m_latest);
    return connection;
}

void AuthClient::emitState(AuthChangeEvent event) {
    // Stored before the signal goes out, so a listener that subscribes another one in response
    // passes on the current state.
    m_latest = AuthState{event, m_session, std::nullopt};
    qCDebug(lcAuth) << "auth event" << toString(event);
    Q_EMIT authStateChanged(*m_latest);
}

void AuthClient::emitError(const BackendError& error) {
    // The error travels with the last event and the unchanged session. It is not stored in
    // m_latest, so a listener that joins later does not receive an old error.
    AuthState state;
    state.event = m_latest ? m_latest->event : AuthChangeEvent::InitialSession;
    state.session = m_session;
    state.error = error;
    qCDebug(lcAuth) << "auth error reported:" << error.code;
    Q_EMIT authStateChanged(state);
}

// The first caller runs the start-up and callers during it wait for the same run. Nothing inside
// the start-up may call a method that awaits initialize(), or it would wait for itself.
QCoro::Task<> AuthClient::initialize() {
    if (m_initialized)
        co_return;
    if (m_starting) {
        QPointer<AuthClient> self(this);
        const OneShot<> started = m_startup;
        co_await started;
        if (!self)
            throw CancelledError();
        co_return;
    }
    co_await runStartup();
}

QCoro::Task<> AuthClient::runStartup() {
    QPointer<AuthClient> self(this);
    // Set before the first co_await, so a second initialize() call during the read from the store
    // waits instead of starting again.
    m_starting = true;
    std::optional<AuthChangeEvent> restoredEvent;
    if (m_options.persistSession) {
        const SecureRead stored = co_await SecureStore::instance().readEntry(m_storageKey);
        if (!self)
            co_return;
        if (stored.isError()) {
            // Locked or refused: start signed out, and leave the stored session alone.
            qCDebug(lcAuth) << "the stored session could not be read:" << stored.error;
        } else if (stored.hasValue() && !stored.value.isEmpty()) {
            // Text that is not JSON turns into an empty object here, so damaged text and a wrong
            // shape are both left to fromStored() to reject.
            const auto session =
                Session::fromStored(QJsonDocument::fromJson(stored.value.toUtf8()).object());
            if (!session) {
                qCDebug(lcAuth) << "dropping an unreadable stored session";
                co_await SecureStore::instance().remove(m_storageKey);
                if (!self)
                    co_return;
            } else if (session->expiresWithin(nowSeconds(), kRefreshMarginSeconds)) {
                // The session is put in place before the refresh, because refreshOnce() compares
                // its token with the current session and would drop the result otherwise. A
                // successful refresh announces itself as TokenRefreshed, so no restored event is
                // set on this path.
                m_session = session;
                // C++ allows no co_await inside a catch block. The error is carried out of the
                // handler, and the clean-up that has to wait happens afterwards. The other methods
                // with a "failure" variable do the same.
                std::optional<BackendError> failure;
                try {
                    co_await refreshOnce(session->refreshToken);
                } catch (const BackendError& error) {
                    failure = error;
                }
                if (!self)
                    co_return;
                if (failure) {
                    qCDebug(lcAuth) << "stored session could not be refreshed:" << failure->code;
                    // A retryable failure, such as being offline, keeps the session for a later
                    // attempt. m_session is tested because refreshOnce() may already have removed
                    // an expired session and announced the sign-out, which must not happen twice.
                    if (!failure->isRetryable() && m_session) {
                        m_session.reset();
                        co_await SecureStore::instance().remove(m_storageKey);
                        if (!self)
                            co_return;
                        emitState(AuthChangeEvent::SignedOut);
                    }
                }
            } else {
                m_session = session;
                restoredEvent = AuthChangeEvent::SignedIn;
            }
        }
    }
    if (restoredEvent)
        emitState(*restoredEvent);
    // Set before InitialSession goes out, so a listener that calls back into the client finds it
    // ready instead of waiting for a start-up that is waiting for the listener.
    m_initialized = true;
    m_starting = false;
    emitState(AuthChangeEvent::InitialSession);
    if (m_options.autoRefreshToken)
        startAutoRefresh();
    m_startup.resolve();
    Q_EMIT startupFinished();
}

void AuthClient::startAutoRefresh() {
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
    // Checks at once, since the first timer tick comes 30 seconds later and the token may need
    // renewal before that.
    autoRefreshTick();
}

void AuthClient::stopAutoRefresh() {
    m_refreshTimer.stop();
}

void AuthClient::autoRefreshTick() {
    if (!m_session || (m_refresh && !m_refresh->done))
        return;
    const qint64 nowMs = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    // Whole ticks until expiry, with the fraction cut off. 125 seconds left give 4 and nothing
    // happens; 119 seconds give 3 and the refresh starts.
    const qint64 ticks = (m_session->expiresAt * 1000 - nowMs) / kTickMs;
    if (ticks > kTickThreshold)
        return;
    // The lambda captures nothing and gets its data as parameters, which are copied into the
    // coroutine frame. Captures would live in the lambda object, which is gone at the end of this
    // statement while the coroutine may still be waiting. Failures are just logged, as the next
    // tick tries again.
    [](QPointer<AuthClient> self, QString token) -> QCoro::Task<> {
        try {
            co_await self->refreshOnce(token);
        } catch (const BackendError& error) {
            qCDebug(lcAuth) << "automatic refresh failed:" << error.code << error.status;
        }
    }(this, m_session->refreshToken);
}

// Hands out the session and refreshes it first when it is about to expire. With 300 seconds left
// it is returned directly; with 60 left the caller waits for the refresh. No value means signed
// out or a refresh that failed for good.
QCoro::Task<std::optional<Session>> AuthClient::getSession() {
    QPointer<AuthClient> self(this);
    co_await initialize();
    if (!self || !m_session)
        co_return std::nullopt;
    if (!m_session->expiresWithin(nowSeconds(), kRefreshMarginSeconds))
        co_return std::optional<Session>(m_session);
    try {
        co_return co_await refreshOnce(m_session->refreshToken);
    } catch (const BackendError& error) {
        if (!self)
            co_return std::nullopt;
        // A refresh dropped because the session changed meanwhile: the new one is the answer.
        if (error.isRetryable() || error.code == u"session_changed"_s)
            co_return std::optional<Session>(m_session);
        co_return std::nullopt;
    }
}

QCoro::Task<QString> AuthClient::userToken() {
    const auto session = co_await getSession();
    if (!session)
        throw clientError(u"Auth session missing!"_s, u"session_missing"_s);
    co_return session->accessToken;
}

// Builds everything but the authorisation, which request() adds. The query must already be encoded
// and comes without its question mark.
HttpRequest AuthClient::makeRequest(const char* method, const QString& path, QByteArrayView query,
                                    const std::optional<QJsonObject>& body) const {
    HttpRequest request;
    request.method = method;
    request.url = m_authUrl.toUtf8() + path.toUtf8();
    if (!query.isEmpty())
        request.url += '?' + query.toByteArray();
    request.setHeader("X-Supabase-Api-Version", kApiVersion);
    if (request.method != "GET" && request.method != "HEAD")
        request.setHeader("Content-Type", "application/json;charset=UTF-8");
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    return request;
}

QByteArray AuthClient::redirectQuery(const QString& redirectTo) const {
    if (redirectTo.isEmpty())
        return {};
    return "redirect_to=" + QueryEncoding::encodeComponent(redirectTo);
}

// Sends a request with either the user's token or the API key as bearer and turns a failed answer
// into a BackendError. Refresh calls must pass false: fetching the user token can itself refresh,
// and the refresh would then wait for its own result.
QCoro::Task<HttpResponse> AuthClient::request(HttpRequest request, bool withUserToken) {
    QPointer<AuthClient> self(this);
    if (withUserToken) {
        const QString token = co_await userToken();
        request.bearer = token;
    } else if (m_transport) {
        request.bearer = m_transport->apiKey();
    }
    // The client is tested first, because m_transport is a member and may not be read once the
    // client is gone. Fetching the token above can take a whole refresh.
    if (!self || !m_transport)
        throw clientError(u"client is gone"_s);
    HttpResponse response = co_await m_transport->send(std::move(request));
    if (!response.ok())
        throw BackendError::fromAuth(response.status, response.body, isApiVersioned(response));
    co_return response;
}

QCoro::Task<> AuthClient::saveSession(const Session& session, AuthChangeEvent event) {
    QPointer<AuthClient> self(this);
    // The refresh token identifies the session. A new one raises the generation, so a refresh
    // started for the previous session no longer matches. Saving the same session with changed
    // user data leaves a running refresh valid.
    if (!m_session || m_session->refreshToken != session.refreshToken)
        ++m_sessionGeneration;
    // Memory is updated before the write is awaited, so other callers use the new session
    // meanwhile. A failed write is logged and not thrown: the user is signed in, but the session
    // may be missing after a restart.
    m_session = session;
    if (m_options.persistSession) {
        const QByteArray json = QJsonDocument(session.toMap()).toJson(QJsonDocument::Compact);
        const bool ok =
            co_await SecureStore::instance().write(m_storageKey, QString::fromUtf8(json));
        if (!self)
            co_return;
        if (!ok)
            qCDebug(lcAuth) << "the session could not be written to the secure store";
    }
    emitState(event);
}

QCoro::Task<> AuthClient::removeSession() {
    QPointer<AuthClient> self(this);
    // Both happen before the first wait. A refresh answered while the store is still deleting then
    // finds a changed generation and cannot bring the session back. The event comes last, when the
    // stored session and verifier have been dealt with.
    ++m_sessionGeneration;
    m_session.reset();
    if (m_options.persistSession) {
        co_await SecureStore::instance().remove(m_storageKey);
        if (!self)
            co_return;
    }
    co_await forgetVerifier();
    if (!self)
        co_return;
    emitState(AuthChangeEvent::SignedOut);
}

QCoro::Task<> AuthClient::forgetVerifier() {
    co_await SecureStore::instance().remove(m_options.codeVerifierKey);
}

// Creates a verifier, stores it for the later exchange and returns its challenge with the method
// name. Other flow types get two JSON nulls and store nothing. There is one storage key, so a new
// flow replaces the verifier of an unfinished one.
QCoro::Task<std::pair<QJsonValue, QJsonValue>> AuthClient::pkceChallenge(bool recovery) {
    if (m_options.flowType != AuthFlowType::Pkce)
        co_return std::pair<QJsonValue, QJsonValue>{QJsonValue::Null, QJsonValue::Null};
    const QString verifier = m_options.codeVerifierGenerator ? m_options.codeVerifierGenerator()
                                                             : Pkce::generateVerifier();
    // The suffix marks a password recovery, so that the exchange can report the right event later.
    // The challenge is made from the bare verifier: for "abc", "abc/recovery" is stored and "abc"
    // is hashed.
    const QString stored = recovery ? verifier + u"/recovery"_s : verifier;
    const bool ok = co_await SecureStore::instance().write(m_options.codeVerifierKey, stored);
    // Without a stored verifier the code in the link could not be exchanged, so the flow stops
    // before a message is sent.
    if (!ok)
        throw clientError(u"the PKCE verifier could not be stored"_s);
    co_return std::pair<QJsonValue, QJsonValue>{Pkce::challenge(verifier), u"s256"_s};
}

// Handles the answers of sign-up, sign-in, verification and code exchange. They come in three
// shapes: a full session, which is saved and announced with the given event; a user under "user";
// or the user as the body itself, recognised by its "id". The last two sign no one in.
QCoro::Task<AuthResponse> AuthClient::sessionCall(HttpRequest req, AuthChangeEvent event) {
    QPointer<AuthClient> self(this);
    const HttpResponse response = co_await request(std::move(req), false);
    if (!self)
        throw clientError(u"client is gone"_s);
    const QJsonObject body = answerObject(response);
    AuthResponse result;
    result.weakPassword = body.value(u"weak_password").toObject();
    if (auto session = Session::fromResponse(body, nowSeconds())) {
        result.session = session;
        result.user = session->user;
        co_await saveSession(*session, event);
    } else if (body.value(u"user").isObject()) {
        result.user = User::fromMap(body.value(u"user").toObject());
    } else if (body.value(u"id").isString()) {
        result.user = User::fromMap(body);
    }
    co_return result;
}

QCoro::Task<AuthResponse> AuthClient::signUp(QString email, QString password,
                                             SignUpOptions options) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    const auto [challenge, method] = co_await pkceChallenge(false);
    QJsonObject body{{u"email"_s, email},
                     {u"password"_s, password},
                     {u"data"_s, options.data},
                     {u"gotrue_meta_security"_s, metaSecurity(options.captchaToken)},
                     {u"code_challenge"_s, challenge},
                     {u"code_challenge_method"_s, method}};
    std::optional<BackendError> failure;
    try {
        AuthResponse result = co_await sessionCall(
            makeRequest("POST", u"/signup"_s, redirectQuery(options.emailRedirectTo), body),
            AuthChangeEvent::SignedIn);
        // With a session the flow is complete and the verifier has no further use. Without one the
        // address still has to be confirmed, and the link in that message needs the verifier, so
        // it stays.
        if (self && result.session)
            co_await forgetVerifier();
        co_return result;
    } catch (const BackendError& error) {
        failure = error;
    }
    // The request failed, so no link will come that could use the stored verifier.
    if (self && m_options.flowType == AuthFlowType::Pkce)
        co_await forgetVerifier();
    throw *failure;
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(QString email, QString password) {
    co_await initialize();
    // A password sign-in returns its session directly, so it sends no PKCE challenge and leaves a
    // stored verifier alone.
    const QJsonObject body{
        {u"email"_s, email}, {u"password"_s, password}, {u"gotrue_meta_security"_s, QJsonObject()}};
    co_return co_await sessionCall(makeRequest("POST", u"/token"_s, "grant_type=password", body),
                                   AuthChangeEvent::SignedIn);
}

QCoro::Task<> AuthClient::signInWithOtp(QString email, SignInWithOtpOptions options) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    const auto [challenge, method] = co_await pkceChallenge(false);
    const QJsonObject body{{u"email"_s, email},
                           {u"data"_s, options.data},
                           {u"create_user"_s, options.shouldCreateUser},
                           {u"gotrue_meta_security"_s, metaSecurity(options.captchaToken)},
                           {u"code_challenge"_s, challenge},
                           {u"code_challenge_method"_s, method}};
    std::optional<BackendError> failure;
    try {
        co_await request(
            makeRequest("POST", u"/otp"_s, redirectQuery(options.emailRedirectTo), body), false);
        // Success means that the message was accepted for sending, not that anyone is signed in.
        // The verifier stays stored for the link that follows.
        co_return;
    } catch (const BackendError& error) {
        failure = error;
    }
    if (self && m_options.flowType == AuthFlowType::Pkce)
        co_await forgetVerifier();
    throw *failure;
}

QCoro::Task<AuthResponse> AuthClient::verifyOtp(VerifyOtpParams params) {
    co_await initialize();
    QJsonObject body;
    // A token hash stands alone. A typed code needs the address it was sent to, where the email
    // takes precedence over the phone number.
    if (!params.tokenHash.isEmpty()) {
        body.insert(u"token_hash", params.tokenHash);
    } else {
        if (!params.email.isEmpty())
            body.insert(u"email", params.email);
        else
            body.insert(u"phone", params.phone);
        body.insert(u"token", params.token);
    }
    body.insert(u"type", toString(params.type));
    body.insert(u"gotrue_meta_security", metaSecurity(params.captchaToken));
    // Recovery gets its own event, so listeners can ask for a new password instead of treating it
    // as a normal sign-in.
    const AuthChangeEvent event = params.type == OtpType::Recovery
                                      ? AuthChangeEvent::PasswordRecovery
                                      : AuthChangeEvent::SignedIn;
    co_return co_await sessionCall(
        makeRequest("POST", u"/verify"_s, redirectQuery(params.redirectTo), body), event);
}

QCoro::Task<> AuthClient::resend(ResendParams params) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    // Resending starts with a fresh verifier that overwrites the earlier one. A code from the
    // older message then no longer matches what is stored.
    const auto [challenge, method] = co_await pkceChallenge(false);
    const QJsonObject body{{u"email"_s, params.email},
                           {u"type"_s, toString(params.type)},
                           {u"gotrue_meta_security"_s, metaSecurity(params.captchaToken)},
                           {u"code_challenge"_s, challenge},
                           {u"code_challenge_method"_s, method}};
    std::optional<BackendError> failure;
    try {
        co_await request(
            makeRequest("POST", u"/resend"_s, redirectQuery(params.emailRedirectTo), body), false);
        co_return;
    } catch (const BackendError& error) {
        failure = error;
    }
    if (self && m_options.flowType == AuthFlowType::Pkce)
        co_await forgetVerifier();
    throw *failure;
}

QCoro::Task<> AuthClient::resetPasswordForEmail(QString email, QString redirectTo) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    // True marks the stored verifier as a recovery, which exchangeCodeForSession() later turns
    // into the PasswordRecovery event.
    const auto [challenge, method] = co_await pkceChallenge(true);
    const QJsonObject body{{u"email"_s, email},
                           {u"code_challenge"_s, challenge},
                           {u"code_challenge_method"_s, method},
                           {u"gotrue_meta_security"_s, QJsonObject()}};
    std::optional<BackendError> failure;
    try {
        co_await request(makeRequest("POST", u"/recover"_s, redirectQuery(redirectTo), body),
                         false);
        co_return;
    } catch (const BackendError& error) {
        failure = error;
    }
    if (self && m_options.flowType == AuthFlowType::Pkce)
        co_await forgetVerifier();
    throw *failure;
}

QCoro::Task<AuthResponse> AuthClient::exchangeCodeForSession(QString authCode) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    const SecureRead stored = co_await SecureStore::instance().readEntry(m_options.codeVerifierKey);
    if (!self)
        throw clientError(u"client is gone"_s);
    if (stored.isError())
        throw clientError(u"PKCE code verifier could not be read from storage"_s,
                          u"pkce_verifier_unreadable"_s);
    // Covers both an absent key and an empty value, because an absent read carries an empty text.
    // An unreadable store was reported separately above, since the verifier may still exist there.
    if (stored.value.isEmpty())
        throw clientError(u"PKCE code verifier not found in storage"_s, u"pkce_verifier_missing"_s);
    QString verifier = stored.value;
    bool recovery = false;
    if (verifier.endsWith(u"/recovery"_s)) {
        recovery = true;
        // The suffix "/recovery" has 9 characters. The server must get the bare verifier, or it
        // would not match the challenge sent when the flow began.
        verifier.chop(9);
    }
    const QJsonObject body{{u"auth_code"_s, authCode}, {u"code_verifier"_s, verifier}};
    std::optional<BackendError> failure;
    try {
        const AuthChangeEvent event =
            recovery ? AuthChangeEvent::PasswordRecovery : AuthChangeEvent::SignedIn;
        AuthResponse result =
            co_await sessionCall(makeRequest("POST", u"/token"_s, "grant_type=pkce", body), event);
        if (self)
            co_await forgetVerifier();
        co_return result;
    } catch (const BackendError& error) {
        failure = error;
    }
    // The verifier is dropped after a failed exchange as well as after a successful one, so each
    // verifier serves one attempt and the user has to start the flow again.
    if (self)
        co_await forgetVerifier();
    throw *failure;
}

QCoro::Task<Session> AuthClient::refreshSession(QString refreshToken) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    if (!self)
        throw clientError(u"client is gone"_s);
    // An empty argument means the current session's token. If there is no session either, the
    // token stays empty and the call ends below.
    const QString token =
        refreshToken.isEmpty() && m_session ? m_session->refreshToken : refreshToken;
    if (token.isEmpty())
        throw clientError(u"Auth session missing!"_s, u"session_missing"_s);
    co_return co_await refreshOnce(token);
}

// One refresh in flight per refresh token: later callers wait for the same answer, so the
// token is used once and "token refreshed" fires once. A caller holding another token (the
// account switched meanwhile) starts its own: the answer in flight is not for its session.
QCoro::Task<Session> AuthClient::refreshOnce(QString refreshToken) {
    QPointer<AuthClient> self(this);
    if (m_refresh && !m_refresh->done && m_refresh->refreshToken == refreshToken) {
        const auto flight = m_refresh;
        // Copies of the flight and its one-shot are held in this frame, as m_refresh may point to
        // another flight by the time the wait ends.
        const OneShot<> finished = flight->finished;
        co_await finished;
        if (!self)
            throw CancelledError();
        if (flight->error)
            throw *flight->error;
        co_return Session(*flight->session);
    }
    const auto flight = std::make_shared<RefreshFlight>();
    flight->refreshToken = refreshToken;
    // The generation is noted at the start and compared after the answer. Started at 4, a sign-out
    // in between makes it 5, and the answer is dropped.
    flight->generation = m_sessionGeneration;
    m_refresh = flight;
    // Still the session this refresh was started for: no sign-out, switch or new sign-in since.
    const auto stillCurrent = [this, flight] {
        return m_sessionGeneration == flight->generation && m_session &&
               m_session->refreshToken == flight->refreshToken;
    };
    try {
        const Session session = co_await doRefresh(refreshToken);
        if (!self)
            throw clientError(u"client is gone"_s);
        if (!stillCurrent()) {
            // Saving it would sign a signed-out installation in again, or flip a switched one
            // back to the account it left.
            qCDebug(lcAuth) << "dropping a refresh that finished after the session changed";
            // Passes on the session the server issued, which would otherwise be lost. A listener
            // may delete the client in response, hence the second check right after it.
            Q_EMIT refreshOutlivedSession(refreshToken, session);
            if (!self)
                throw clientError(u"client is gone"_s);
            throw clientError(u"the session changed while it was being refreshed"_s,
                              u"session_changed"_s);
        }
        flight->session = session;
        // Saved before the flight is marked done, so waiters wake when the new session is already
        // current.
        co_await saveSession(session, AuthChangeEvent::TokenRefreshed);
    } catch (const BackendError& error) {
        flight->error = error;
    }
    // Set before the waiters are woken: one of them may ask for another refresh at once, which
    // must start a new flight instead of joining this finished one.
    flight->done = true;
    flight->finished.resolve();
    if (self)
        Q_EMIT refreshFinished();
    if (flight->error) {
        // The session is ended only when the failure is final, the session is still the one
        // refreshed, and its access token has run out. A refused refresh with 40 seconds left
        // keeps the session usable until then.
        if (self && !flight->error->isRetryable() && stillCurrent() &&
            m_session->expiresWithin(nowSeconds(), 0)) {
            co_await removeSession();
        }
        throw *flight->error;
    }
    co_return Session(*flight->session);
}

// Performs the refresh with retries, but leaves saving and events to the caller. It knows nothing
// of the current session, so it also works for a token that belongs to another one.
QCoro::Task<Session> AuthClient::doRefresh(QString refreshToken) {
    QPointer<AuthClient> self(this);
    QElapsedTimer started;
    started.start();
    for (int attempt = 0;; ++attempt) {
        std::optional<HttpResponse> answered;
        try {
            QJsonObject body;
            body.insert(u"refresh_token", refreshToken);
            HttpRequest call = makeRequest("POST", u"/token"_s, "grant_type=refresh_token", body);
            HttpResponse response = co_await request(std::move(call), false);
            answered = std::move(response);
        } catch (const BackendError& error) {
            // The wait doubles from 200 ms: 200, 400, 800 and so on. If each request failed
            // instantly, seven waits would add up to 25.4 seconds. The next wait of 25.6 would
            // pass the 30-second limit, so the eighth failure is thrown.
            const int waitMs = 200 << attempt;
            if (!error.isRetryable() || started.elapsed() + waitMs > 30000)
                throw;
            qCDebug(lcAuth) << "refresh failed, retrying in" << waitMs << "ms";
        }
        // Only a failed request is tried again; an answer that holds no session is final.
        if (answered) {
            if (!self)
                throw clientError(u"client is gone"_s);
            // Parsed outside the try block on purpose: an error thrown here must reach the caller
            // and not be taken for a failed request. The server may already have replaced the
            // token, so asking again with the old one is avoided.
            const auto session = Session::fromResponse(answerObject(*answered), nowSeconds());
            if (!session)
                throw BackendError(BackendError::Kind::Auth, answered->status,
                                   u"refresh answered without a session"_s);
            co_return *session;
        }
        // The same wait as computed in the handler, repeated here because a catch block cannot
        // contain a co_await.
        co_await QCoro::sleepFor(std::chrono::milliseconds{200 << attempt});
        if (!self)
            throw clientError(u"client is gone"_s);
    }
}

QCoro::Task<AuthResponse> AuthClient::setSession(QString refreshToken) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    // Calls doRefresh() directly, because refreshOnce() drops a result whose token is not that of
    // the current session, and this token usually comes from outside. Saving then raises the
    // generation and outdates a refresh of the previous session.
    const Session session = co_await doRefresh(refreshToken);
    if (!self)
        throw clientError(u"client is gone"_s);
    co_await saveSession(session, AuthChangeEvent::SignedIn);
    co_return AuthResponse{session.user, session, {}};
}

QCoro::Task<AuthResponse> AuthClient::recoverSession(QString sessionJson) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    QJsonObject map = QJsonDocument::fromJson(sessionJson.toUtf8()).object();
    // Answers of the service may give a lifetime instead of an end time. At second 1000 with
    // expires_in 3600, expires_at becomes 4600. The lifetime is counted from now, as the text does
    // not say when it was issued.
    if (!map.contains(u"expires_at") && map.contains(u"expires_in"))
        map.insert(u"expires_at", nowSeconds() + map.value(u"expires_in").toInteger());
    const auto session = Session::fromStored(map);
    if (!session)
        throw clientError(u"the text is not a stored session"_s, u"invalid_session"_s);
    // An expiring session must be refreshed before it is saved, so listeners never receive one
    // that is about to end. As in setSession(), the token is not that of the current session, so
    // refreshOnce() would not do.
    if (session->expiresWithin(nowSeconds(), kRefreshMarginSeconds)) {
        const Session fresh = co_await doRefresh(session->refreshToken);
        if (!self)
            throw clientError(u"client is gone"_s);
        co_await saveSession(fresh, AuthChangeEvent::TokenRefreshed);
        co_return AuthResponse{fresh.user, fresh, {}};
    }
    co_await saveSession(*session, AuthChangeEvent::SignedIn);
    co_return AuthResponse{session->user, session, {}};
}

QCoro::Task<User> AuthClient::getUser() {
    QPointer<AuthClient> self(this);
    // Noted before the request, since another account may be signed in by the time the answer
    // arrives.
    const QString askedFor = m_session ? m_session->user.id : QString();
    try {
        const HttpResponse response = co_await request(makeRequest("GET", u"/user"_s), true);
        QJsonObject body = answerObject(response);
        if (body.value(u"user").isObject())
            body = body.value(u"user").toObject();
        co_return User::fromMap(body);
    } catch (const BackendError& error) {
        if (self && error.code == u"session_not_found"_s && m_session &&
            m_session->user.id == askedFor) {
            // The server no longer knows the session: treat it as signed out (unless another
            // account was signed in meanwhile).
            [](QPointer<AuthClient> self) -> QCoro::Task<> {
                // Runs as its own coroutine because the catch block cannot wait for it. The
                // original error is rethrown without waiting for the removal to finish, so
                // SignedOut may come after the caller has seen the error.
                if (self)
                    co_await self->removeSession();
            }(self);
        }
        throw;
    }
}

QCoro::Task<User> AuthClient::updateUser(UserAttributes attributes, QString emailRedirectTo) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    QJsonObject body;
    // Only attributes that have a value are sent. An absent one means "leave as it is", which
    // differs from one set to an empty text.
    if (attributes.email)
        body.insert(u"email", *attributes.email);
    if (attributes.phone)
        body.insert(u"phone", *attributes.phone);
    if (attributes.password)
        body.insert(u"password", *attributes.password);
    if (attributes.nonce)
        body.insert(u"nonce", *attributes.nonce);
    if (attributes.currentPassword)
        body.insert(u"current_password", *attributes.currentPassword);
    if (attributes.data)
        body.insert(u"data", *attributes.data);
    QJsonValue challenge = QJsonValue::Null;
    QJsonValue method = QJsonValue::Null;
    // A changed address is confirmed through a link, which needs a verifier for its code. Other
    // changes send nulls, and a verifier stored for another flow is left untouched.
    if (attributes.email && m_options.flowType == AuthFlowType::Pkce)
        std::tie(challenge, method) = co_await pkceChallenge(false);
    body.insert(u"code_challenge", challenge);
    body.insert(u"code_challenge_method", method);
    const HttpResponse response = co_await request(
        makeRequest("PUT", u"/user"_s, redirectQuery(emailRedirectTo), body), true);
    if (!self)
        throw clientError(u"client is gone"_s);
    QJsonObject userJson = answerObject(response);
    if (userJson.value(u"user").isObject())
        userJson = userJson.value(u"user").toObject();
    const User user = User::fromMap(userJson);
    // The answer describes the account that asked; another one may be signed in by now.
    if (m_session && m_session->user.id == user.id) {
        // Tokens are kept and just the user is replaced. Since the refresh token stays the same,
        // saveSession() does not raise the generation.
        Session session = *m_session;
        session.user = user;
        co_await saveSession(session, AuthChangeEvent::UserUpdated);
    }
    co_return user;
}

QCoro::Task<> AuthClient::reauthenticate() {
    co_await initialize();
    // The answer holds nothing that is used here: the call either succeeds or throws.
    co_await request(makeRequest("GET", u"/reauthenticate"_s), true);
}

QCoro::Task<> AuthClient::signOut(SignOutScope scope) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    if (!self)
        co_return;
    if (m_session) {
        try {
            const QByteArray query = "scope=" + scopeName(scope).toUtf8();
            HttpRequest call = makeRequest("POST", u"/logout"_s, query);
            co_await request(std::move(call), true);
        } catch (const BackendError& error) {
            // These answers mean that the server does not accept or know the session any more, so
            // there is nothing left to end there and the local part can go on.
            const bool ignorable = error.status == 401 || error.status == 403 ||
                                   error.status == 404 || error.code == u"session_missing"_s;
            // Ending this device's session must work offline too.
            const bool localAnyway = scope == SignOutScope::Local && error.isRetryable();
            if (!ignorable && !localAnyway)
                throw;
            qCDebug(lcAuth) << "sign-out request failed, clearing the local session:"
                            << error.status;
        }
        if (!self)
            co_return;
    }
    // Signing out the others keeps this device's session. The other scopes clear it, even if there
    // was none, which also removes leftovers from the store.
    if (scope != SignOutScope::Others)
        co_await removeSession();
}

// Clears the session here without telling the server, where it stays valid.
QCoro::Task<> AuthClient::forgetLocalSession() {
    QPointer<AuthClient> self(this);
    co_await initialize();
    if (!self)
        co_return;
    co_await removeSession();
}

// True only when the link led to a session. The order of checks matters: reported errors come
// first, then links with tokens are refused even if they also carry a code, and what remains must
// have a code in its query.
QCoro::Task<bool> AuthClient::handleIncomingLink(QUrl link) {
    QPointer<AuthClient> self(this);
    co_await initialize();
    if (!self)
        co_return false;
    const QUrlQuery query(link.query());
    const QUrlQuery fragment(link.fragment());
    // The service may put parameters in the query or behind the "#". When both have the key, the
    // query wins.
    auto param = [&](const QString& key) {
        if (query.hasQueryItem(key))
            return query.queryItemValue(key, QUrl::FullyDecoded);
        return fragment.queryItemValue(key, QUrl::FullyDecoded);
    };
    auto has = [&](const QString& key) {
        return query.hasQueryItem(key) || fragment.hasQueryItem(key);
    };

    if (has(u"error"_s) || has(u"error_description"_s) || has(u"error_code"_s)) {
        QString description = param(u"error_description"_s);
        // QUrlQuery leaves plus signs as they are, while form encoding uses them for spaces:
        // "Link+has+expired" becomes "Link has expired".
        description.replace(u'+', u' ');
        BackendError error(BackendError::Kind::Auth, 0,
                           description.isEmpty() ? param(u"error"_s) : description,
                           param(u"error_code"_s));
        error.details = param(u"error"_s);
        emitError(error);
        co_return false;
    }
    if (fragment.hasQueryItem(u"access_token"_s) || fragment.hasQueryItem(u"refresh_token"_s)) {
        // Tokens handed over in a link could sign this installation into someone else's
        // account; only the code flow this installation started is accepted.
        qCDebug(lcAuth) << "refused a link carrying session tokens";
        co_return false;
    }
    // A code is looked for in the query alone. Links without one are not meant for this class, so
    // they are turned down without an error.
    if (!query.hasQueryItem(u"code"_s))
        co_return false;

    const SecureRead verifier =
        co_await SecureStore::instance().readEntry(m_options.codeVerifierKey);
    if (!self)
        co_return false;
    // An unreadable store goes on to the exchange, which reports the error.
    if (!verifier.isError() && verifier.value.isEmpty()) {
        qCDebug(lcAuth) << "ignored a code link of a flow this installation did not start";
        co_return false;
    }
    try {
        const AuthResponse response = co_await exchangeCodeForSession(param(u"code"_s));
        co_return response.session.has_value();
    } catch (const BackendError& error) {
        // The caller gets just false, so the reason reaches the user interface through the
        // listeners. The session that was there before is kept.
        if (self)
            emitError(error);
        co_return false;
    }
}

} // namespace halvio::supabase
