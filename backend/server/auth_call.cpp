/*
 * Decides whether an auth request may go on and who is behind it. A check gives back nullopt to
 * let the endpoint continue, or a finished error answer for it to send. requireUser() goes from
 * token to session row to ban, and leaves the caller's identity in the struct, so it has to run
 * before userId, sessionId or aal is read.
 */
#include "backend/server/auth_call.h"

#include "backend/server/auth_http.h"

namespace halvio::backend {

std::optional<HttpResponse> AuthCall::requireUser() {
    using T = RequestContext::Token;
    // Tested before isUser(), so a damaged or expired token answers 403 bad_jwt and not the 401
    // for callers without a user token.
    if (ctx.token == T::Invalid || ctx.token == T::Expired || ctx.token == T::BadRole)
        return AuthHttp::error(403, QStringLiteral("bad_jwt"),
                               ctx.token == T::Expired
                                   ? QStringLiteral("invalid JWT: token is expired")
                                   : QStringLiteral("invalid JWT: unable to parse or verify"));
    if (!ctx.isUser())
        return AuthHttp::error(401, QStringLiteral("no_authorization"),
                               QStringLiteral("This endpoint requires a valid Bearer token"));
    userId = ctx.userId;
    sessionId = ctx.claims.value(QLatin1String("session_id")).toString();
    const PgResult r = AuthHttp::must(
        db,
        QByteArrayLiteral("select s.aal, u.banned_until > now() from auth.sessions s "
                          "join auth.users u on u.id = s.user_id "
                          "where s.id = $1::uuid and s.user_id = $2::uuid"),
        {sessionId.toUtf8(), userId.toUtf8()});
    // No joined row can mean two things, so a second query tells a missing user from a missing
    // session.
    if (r.rows() == 0) {
        const PgResult u =
            AuthHttp::must(db, QByteArrayLiteral("select 1 from auth.users where id = $1::uuid"),
                           {userId.toUtf8()});
        if (u.rows() == 0)
            return AuthHttp::error(403, QStringLiteral("user_not_found"),
                                   QStringLiteral("User from sub claim in JWT does not exist"));
        return AuthHttp::error(
            403, QStringLiteral("session_not_found"),
            QStringLiteral("Session from session_id claim in JWT does not exist"));
    }
    // A null banned_until makes the comparison null and not true, so such a user passes.
    if (r.value(0, 1) == "t")
        return AuthHttp::error(403, QStringLiteral("user_banned"),
                               QStringLiteral("User is banned"));
    // Taken from the session row and not from the token, so a level changed since the token was
    // issued counts at once.
    aal = r.text(0, 0);
    return std::nullopt;
}

std::optional<HttpResponse> AuthCall::requireService() const {
    if (ctx.isService())
        return std::nullopt;
    return AuthHttp::error(403, QStringLiteral("not_admin"), QStringLiteral("User not allowed"));
}

std::optional<HttpResponse> AuthCall::redirectTo(QString* out) const {
    *out = req.param(QStringLiteral("redirect_to")).trimmed();
    if (out->isEmpty() || redirects.allowed(*out))
        return std::nullopt;
    return AuthHttp::error(400, QStringLiteral("validation_failed"),
                           QStringLiteral("redirect_to is not an allowed address"));
}

} // namespace halvio::backend
