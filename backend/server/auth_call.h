#pragma once

#include "backend/server/auth_redirect_policy.h"
#include "backend/server/http_request.h"
#include "backend/server/http_response.h"
#include "backend/server/jwt.h"
#include "backend/server/pg_connection.h"
#include "backend/server/request_context.h"
#include "backend/server/second_factor_users.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio::backend {

// One auth request on its worker: the request, the caller, the server's own connection and
// the service's settings.
struct AuthCall {
    const HttpRequest& req;
    const RequestContext& ctx;
    PgConnection& db;
    const Jwt& jwt;
    QString publicUrl; // http://127.0.0.1:<port>
    const AuthRedirectPolicy& redirects;
    QString route; // the path after /auth/v1, e.g. "/factors/<id>/verify"

    // Filled by requireUser().
    QString userId;
    QString sessionId;
    QString aal;
    // Told when the caller's factors change.
    SecondFactorUsers* secondFactorUsers = nullptr;
    // The proxies whose forwarded address names the caller (the server's trusted_proxies).
    QStringList trustedProxies;

    QString issuer() const { return publicUrl + QStringLiteral("/auth/v1"); }

    // The caller must hold a valid user token whose session still exists; otherwise the
    // answer to send (no_authorization, bad_jwt, session_not_found, user_not_found).
    std::optional<HttpResponse> requireUser();
    // The caller must use the service key.
    std::optional<HttpResponse> requireService() const;
    // The request's redirect_to when allowed (empty when absent); an error when it is not.
    std::optional<HttpResponse> redirectTo(QString* out) const;
};

} // namespace halvio::backend
