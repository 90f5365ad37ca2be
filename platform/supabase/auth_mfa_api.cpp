/*
 * Builds the multi-factor requests for the auth service and turns the answers into plain structs.
 * Requests are put together by two local helpers and go out through AuthClient, which also holds
 * the session. Enrolling yields a factor id, a challenge on that id yields a challenge id, and
 * verifying with both ids and a code yields a new session that is saved back into the client.
 * Listing and level checks work from the user's factor array instead.
 */
#include "platform/supabase/auth_mfa_api.h"

#include "platform/supabase/auth_client.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_response.h"

#include <QJsonDocument>
#include <QUrl>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// Joins the auth base URL and a path that must already be escaped. Anything but GET is labelled as
// JSON, even a DELETE that passes no body.
HttpRequest factorRequest(const AuthClient& auth, const QByteArray& method, const QString& path,
                          const std::optional<QJsonObject>& body) {
    HttpRequest request;
    request.method = method;
    request.url = auth.authUrl().toUtf8() + path.toUtf8();
    // The version also affects errors: BackendError::fromAuth reads `code` for a versioned answer
    // and `error_code` otherwise.
    request.setHeader("X-Supabase-Api-Version", "2024-01-01");
    if (method != "GET")
        request.setHeader("Content-Type", "application/json;charset=UTF-8");
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    return request;
}

// Escapes the id so that it stays one path segment: "a/b" gives "/factors/a%2Fb".
QString factorPath(const QString& factorId) {
    return u"/factors/"_s + QString::fromLatin1(QUrl::toPercentEncoding(factorId));
}

} // namespace

AuthMfaApi::AuthMfaApi(AuthClient& auth)
    : m_auth(auth) {}

QCoro::Task<AuthMfaApi::EnrollResponse> AuthMfaApi::enroll(const QString& friendlyName,
                                                           const QString& issuer) {
    QJsonObject body{{u"factor_type"_s, u"totp"_s}};
    // Empty names are left out of the body rather than sent as empty strings.
    if (!friendlyName.isEmpty())
        body.insert(u"friendly_name", friendlyName);
    if (!issuer.isEmpty())
        body.insert(u"issuer", issuer);
    const HttpResponse response =
        co_await m_auth.request(factorRequest(m_auth, "POST", u"/factors"_s, body), true);
    const QJsonObject json = QJsonDocument::fromJson(response.body).object();
    EnrollResponse result;
    result.id = json.value(u"id").toString();
    result.type = json.value(u"type").toString();
    result.friendlyName = json.value(u"friendly_name").toString();
    // Missing keys read as an empty object or string, so without an SVG qrCode stays empty instead
    // of holding a bare prefix.
    const QJsonObject totp = json.value(u"totp").toObject();
    const QString qr = totp.value(u"qr_code").toString();
    if (!qr.isEmpty())
        result.qrCode = u"data:image/svg+xml;utf-8,"_s + qr;
    result.secret = totp.value(u"secret").toString();
    result.uri = totp.value(u"uri").toString();
    co_return result;
}

QCoro::Task<AuthMfaApi::Challenge> AuthMfaApi::challenge(QString factorId) {
    // The server reads the parameters object as the JS client passes it.
    const QJsonObject body{{u"factorId"_s, factorId}};
    const HttpResponse response = co_await m_auth.request(
        factorRequest(m_auth, "POST", factorPath(factorId) + u"/challenge"_s, body), true);
    const QJsonObject json = QJsonDocument::fromJson(response.body).object();
    co_return Challenge{json.value(u"id").toString(), json.value(u"type").toString(),
                        json.value(u"expires_at").toInteger()};
}

QCoro::Task<> AuthMfaApi::verify(QString factorId, const QString& challengeId,
                                 const QString& code) {
    // Bound before the first suspension, so the code after it reaches the client without going
    // through `this`.
    AuthClient& auth = m_auth;
    const QJsonObject body{{u"challenge_id"_s, challengeId}, {u"code"_s, code}};
    const HttpResponse response = co_await auth.request(
        factorRequest(auth, "POST", factorPath(factorId) + u"/verify"_s, body), true);
    const auto session =
        Session::fromResponse(QJsonDocument::fromJson(response.body).object(), auth.nowSeconds());
    // An answer without a session saves nothing and raises no event; the caller gets an Auth error
    // with the HTTP status.
    if (!session)
        throw BackendError(BackendError::Kind::Auth, response.status,
                           u"verification answered without a session"_s);
    co_await auth.saveSession(*session, AuthChangeEvent::MfaChallengeVerified);
}

// Both arguments are taken by value because they are read after the first await, when a caller's
// temporaries may be gone. `this` is used then too, so the object must outlive the challenge.
QCoro::Task<> AuthMfaApi::challengeAndVerify(QString factorId, QString code) {
    const Challenge started = co_await challenge(factorId);
    co_await verify(factorId, started.id, code);
}

QCoro::Task<QString> AuthMfaApi::unenroll(QString factorId) {
    const HttpResponse response = co_await m_auth.request(
        factorRequest(m_auth, "DELETE", factorPath(factorId), std::nullopt), true);
    co_return QJsonDocument::fromJson(response.body).object().value(u"id").toString();
}

QCoro::Task<AuthMfaApi::Factors> AuthMfaApi::listFactors() {
    const User user = co_await m_auth.getUser();
    Factors factors;
    factors.all = user.factors;
    for (const QJsonValue& value : user.factors) {
        const QJsonObject factor = value.toObject();
        // Unverified factors, and verified ones of another type, appear in `all` alone.
        if (factor.value(u"status").toString() != u"verified")
            continue;
        const QString type = factor.value(u"factor_type").toString();
        if (type == u"totp")
            factors.totp.append(factor);
        else if (type == u"phone")
            factors.phone.append(factor);
    }
    co_return factors;
}

// Sends no request: the level comes from the claims of the current session and the factors from
// its stored user. Without a session every field stays empty. With claim "aal1" and one verified
// factor nextLevel is "aal2"; with no verified factor it stays "aal1".
AuthMfaApi::AssuranceLevel AuthMfaApi::getAuthenticatorAssuranceLevel() const {
    AssuranceLevel level;
    const auto session = m_auth.currentSession();
    if (!session)
        return level;
    const QJsonObject claims = session->claims();
    level.currentLevel = claims.value(u"aal").toString();
    level.currentAuthenticationMethods = claims.value(u"amr").toArray();
    level.nextLevel = level.currentLevel;
    for (const QJsonValue& factor : session->user.factors) {
        if (factor.toObject().value(u"status").toString() == u"verified") {
            level.nextLevel = u"aal2"_s;
            break;
        }
    }
    return level;
}

} // namespace halvio::supabase
