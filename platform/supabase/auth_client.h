#pragma once

#include "platform/async/one_shot.h"
#include "platform/supabase/auth_mfa_api.h"
#include "platform/supabase/auth_options.h"
#include "platform/supabase/auth_response.h"
#include "platform/supabase/auth_state.h"
#include "platform/supabase/http_request.h"
#include "platform/supabase/http_response.h"
#include "platform/supabase/session.h"
#include "platform/supabase/supabase_client_options.h"
#include "platform/supabase/user.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace halvio::supabase {

class HttpTransport;

// `client.auth()`: sign-up, sign-in, codes, PKCE, refresh, user updates, sign-out and the
// auth state stream. The session lives in SecureStore under the session key; the PKCE
// verifier under its own key. Every call throws BackendError on failure.
class AuthClient : public QObject {
    Q_OBJECT
public:
    AuthClient(QString authUrl, QPointer<HttpTransport> transport,
               SupabaseClientOptions::Auth options, QString storageKey, QObject* parent = nullptr);
    ~AuthClient() override;

    // Runs the start-up once (restore the stored session, refresh it when expired); every
    // call awaits the same start-up.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    // The auth state stream. The listener is called at once with the latest state when the
    // start-up has finished (otherwise when it finishes), then for every change, until
    // `context` is destroyed. The returned connection can disconnect earlier.
    QMetaObject::Connection onAuthStateChange(QObject* context,
                                              std::function<void(const AuthState&)> listener);
    std::optional<AuthState> latestState() const { return m_latest; }

    std::optional<Session> currentSession() const { return m_session; }
    std::optional<User> currentUser() const;

    // The session, refreshed first when it is about to expire.
    QCoro::Task<std::optional<Session>> getSession();

    QCoro::Task<AuthResponse> signUp(QString email, QString password, SignUpOptions options = {});
    QCoro::Task<AuthResponse> signInWithPassword(QString email, QString password);
    QCoro::Task<> signInWithOtp(QString email, SignInWithOtpOptions options = {});
    QCoro::Task<AuthResponse> verifyOtp(VerifyOtpParams params);
    QCoro::Task<> resend(ResendParams params);
    QCoro::Task<> resetPasswordForEmail(QString email, QString redirectTo = {});
    QCoro::Task<AuthResponse> exchangeCodeForSession(QString authCode);

    // New session from the current refresh token (or the given one).
    QCoro::Task<Session> refreshSession(QString refreshToken = {});
    // Installs the session of a refresh token (account switching, recovery links).
    QCoro::Task<AuthResponse> setSession(QString refreshToken);
    // Installs a session from its stored JSON form, refreshing it when expired.
    QCoro::Task<AuthResponse> recoverSession(QString sessionJson);

    QCoro::Task<User> getUser();
    QCoro::Task<User> updateUser(UserAttributes attributes, QString emailRedirectTo = {});
    QCoro::Task<> reauthenticate();
    QCoro::Task<> signOut(SignOutScope scope = SignOutScope::Global);
    // Drops this installation's session (store, memory, SignedOut on the state stream) without
    // telling the server, so its refresh token stays usable by whoever saved it.
    QCoro::Task<> forgetLocalSession();

    // An application link (halvio://…). A `?code=` is exchanged only when this installation
    // holds the verifier of a flow it started; raw tokens in the fragment are refused; an
    // error link is reported on the state stream. Returns true when a session came of it.
    QCoro::Task<bool> handleIncomingLink(QUrl link);

    AuthMfaApi& mfa();

    void startAutoRefresh();
    void stopAutoRefresh();
    // Unix time in milliseconds (tests fix it); the system clock when empty.
    void setClock(std::function<qint64()> clock);

    // Internal, for the mfa api and the client facade.
    QCoro::Task<HttpResponse> request(HttpRequest request, bool withUserToken);
    QCoro::Task<> saveSession(const Session& session, AuthChangeEvent event);
    const QString& authUrl() const { return m_authUrl; }
    qint64 nowSeconds() const;

Q_SIGNALS:
    void authStateChanged(const halvio::supabase::AuthState& state);
    // Internal: the start-up and a refresh in flight finished.
    void startupFinished();
    void refreshFinished();
    // A refresh finished after its session had been replaced or signed out, so it was not
    // installed; whoever keeps `oldRefreshToken` (saved accounts) should keep `fresh` instead,
    // as the server has already retired the old token.
    void refreshOutlivedSession(const QString& oldRefreshToken,
                                const halvio::supabase::Session& fresh);

private:
    QCoro::Task<> runStartup();
    QCoro::Task<Session> refreshOnce(QString refreshToken);
    QCoro::Task<Session> doRefresh(QString refreshToken);
    QCoro::Task<> removeSession();
    QCoro::Task<std::pair<QJsonValue, QJsonValue>> pkceChallenge(bool recovery);
    QCoro::Task<> forgetVerifier();
    QCoro::Task<AuthResponse> sessionCall(HttpRequest request, AuthChangeEvent event);
    void emitState(AuthChangeEvent event);
    void emitError(const BackendError& error);
    void autoRefreshTick();
    QByteArray redirectQuery(const QString& redirectTo) const;
    HttpRequest makeRequest(const char* method, const QString& path, QByteArrayView query = {},
                            const std::optional<QJsonObject>& body = std::nullopt) const;
    QCoro::Task<QString> userToken();

    QString m_authUrl;
    QPointer<HttpTransport> m_transport;
    SupabaseClientOptions::Auth m_options;
    QString m_storageKey;
    std::optional<Session> m_session;
    std::optional<AuthState> m_latest;
    bool m_initialized = false;
    bool m_starting = false;
    struct RefreshFlight;
    std::shared_ptr<RefreshFlight> m_refresh;
    // Counts every change of the session's refresh token (sign-in, switch, refresh, sign-out):
    // an answer computed for an older session is dropped instead of saved.
    quint64 m_sessionGeneration = 0;
    OneShot<> m_startup; // resolved when the start-up is done, or with the client
    QTimer m_refreshTimer;
    std::unique_ptr<AuthMfaApi> m_mfa;
    std::function<qint64()> m_clock;
};

} // namespace halvio::supabase
