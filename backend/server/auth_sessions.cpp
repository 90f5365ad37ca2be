/*
 * Issues the access and refresh token pair for a session and keeps the session state in Postgres.
 * A sign-in goes through start(), which inserts the session row and lets reissue() build the
 * tokens. For a refresh, rotate() runs first: it spends the old token and hands out the session id
 * and token id that reissue() takes. The connection and the signer are held by reference, so both
 * must outlive the object.
 */
#include "backend/server/auth_sessions.h"

#include "backend/server/auth_http.h"
#include "backend/server/auth_secrets.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace halvio::backend {

AuthSessions::AuthSessions(PgConnection& db, const Jwt& jwt, QString issuer)
    : m_db(db)
    , m_jwt(jwt)
    , m_issuer(std::move(issuer)) {}

QJsonObject AuthSessions::userJson(const QString& userId) {
    const PgResult r = AuthHttp::must(
        m_db, QByteArrayLiteral("select auth.user_json($1::uuid)::text"), {userId.toUtf8()});
    // A scalar function in a select list gives one row even when its result is null, so the row
    // count alone would not catch a missing user.
    if (r.rows() == 0 || r.isNullAt(0, 0))
        return {};
    return QJsonDocument::fromJson(r.value(0, 0)).object();
}

QJsonObject AuthSessions::start(const QString& userId, const QString& method, const QString& ip,
                                const QString& userAgent) {
    // The amr list starts with one entry, the sign-in method and its time in unix seconds. The
    // user agent is cut to 500 characters.
    const PgResult s = AuthHttp::must(
        m_db,
        QByteArrayLiteral("insert into auth.sessions (user_id, aal, amr, ip, user_agent) values "
                          "($1::uuid, 'aal1', jsonb_build_array(jsonb_build_object('method', "
                          "$2::text, 'timestamp', extract(epoch from now())::bigint)), "
                          "$3::inet, left($4, 500)) returning id"),
        {userId.toUtf8(), method.toUtf8(), AuthHttp::nullable(ip), AuthHttp::nullable(userAgent)});
    AuthHttp::must(m_db,
                   QByteArrayLiteral("update auth.users set last_sign_in_at = now() where id = $1"),
                   {userId.toUtf8()});
    AuthHttp::must(
        m_db,
        QByteArrayLiteral("update auth.identities set last_sign_in_at = now() where user_id = $1"),
        {userId.toUtf8()});
    // No parent is passed, so the first refresh token of a session has a null parent_id.
    return reissue(s.text(0, 0));
}

QJsonObject AuthSessions::reissue(const QString& sessionId, std::optional<qint64> parentTokenId) {
    // The update also serves as the existence check: a deleted session returns no row, and the
    // empty object goes back before any token is stored.
    const PgResult s = AuthHttp::must(
        m_db,
        QByteArrayLiteral("update auth.sessions set refreshed_at = now(), updated_at = now() "
                          "where id = $1::uuid returning user_id, aal, amr::text"),
        {sessionId.toUtf8()});
    if (s.rows() == 0)
        return {};
    const QString userId = s.text(0, 0);
    // The plain token leaves only in the returned object. The table gets its SHA-256 hex, which
    // rotate() must compute in the same way to find the row.
    const QString refresh = AuthSecrets::randomToken(24);
    AuthHttp::must(m_db,
                   QByteArrayLiteral("insert into auth.refresh_tokens (token_hash, user_id, "
                                     "session_id, parent_id) values ($1, $2, $3, $4)"),
                   {AuthSecrets::sha256Hex(refresh).toUtf8(), userId.toUtf8(), sessionId.toUtf8(),
                    parentTokenId ? std::optional<QByteArray>(QByteArray::number(*parentTokenId))
                                  : std::nullopt});
    // Read again at every issue, so the claims and the returned user follow the current database
    // row, not the one at sign-in.
    const QJsonObject user = userJson(userId);
    // One clock reading serves iat, exp and expires_at, so they agree: 1700000000 gives an expiry
    // of 1700003600 in both places.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject claims{
        {QStringLiteral("iss"), m_issuer},
        {QStringLiteral("sub"), userId},
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("exp"), now + accessTokenSeconds},
        {QStringLiteral("iat"), now},
        {QStringLiteral("email"), user.value(QLatin1String("email"))},
        {QStringLiteral("phone"), user.value(QLatin1String("phone"))},
        {QStringLiteral("app_metadata"), user.value(QLatin1String("app_metadata"))},
        {QStringLiteral("user_metadata"), user.value(QLatin1String("user_metadata"))},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("aal"), s.text(0, 1)},
        {QStringLiteral("amr"), QJsonDocument::fromJson(s.value(0, 2)).array()},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("is_anonymous"), user.value(QLatin1String("is_anonymous")).toBool()}};
    return QJsonObject{{QStringLiteral("access_token"), QString::fromLatin1(m_jwt.sign(claims))},
                       {QStringLiteral("token_type"), QStringLiteral("bearer")},
                       {QStringLiteral("expires_in"), accessTokenSeconds},
                       {QStringLiteral("expires_at"), now + accessTokenSeconds},
                       {QStringLiteral("refresh_token"), refresh},
                       {QStringLiteral("user"), user}};
}

AuthSessions::Rotation AuthSessions::rotate(const QString& refreshToken, QString* sessionId,
                                            qint64* tokenId) {
    const QByteArray hash = AuthSecrets::sha256Hex(refreshToken).toUtf8();
    // Test and change are one statement: if two calls bring the same token at once, only one can
    // get the row back. Selecting first and updating later would let both through.
    const PgResult r = AuthHttp::must(
        m_db,
        QByteArrayLiteral("update auth.refresh_tokens set revoked = true, updated_at = now() "
                          "where token_hash = $1 and not revoked returning id, session_id"),
        {hash});
    // The out parameters are written only on this path; for the other two results they keep what
    // the caller put there.
    if (r.rows() == 1) {
        *tokenId = r.value(0, 0).toLongLong();
        *sessionId = r.text(0, 1);
        return Rotation::Rotated;
    }
    // No updated row means either an unknown hash or one already revoked. This lookup tells them
    // apart, and an unknown token changes nothing.
    const PgResult used = AuthHttp::must(
        m_db, QByteArrayLiteral("select session_id from auth.refresh_tokens where token_hash = $1"),
        {hash});
    if (used.rows() == 0)
        return Rotation::NotFound;
    // Someone holds an old token: end the session so neither copy can go on.
    AuthHttp::must(m_db, QByteArrayLiteral("delete from auth.sessions where id = $1::uuid"),
                   {used.value(0, 0)});
    qCWarning(lcAuth) << "refresh token reused; session ended";
    // The deletion belongs to the caller's transaction, so it lasts only if the caller commits
    // even though the refresh is refused.
    return Rotation::Reused;
}

} // namespace halvio::backend
