#pragma once

#include "backend/server/jwt.h"
#include "backend/server/pg_connection.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio::backend {

// Server-side sessions and the tokens issued for them: an HS256 access token and a
// single-use refresh token whose reuse ends the session. Runs inside the caller's transaction.
class AuthSessions {
public:
    static constexpr int accessTokenSeconds = 3600;

    AuthSessions(PgConnection& db, const Jwt& jwt, QString issuer);

    // A new aal1 session for a user who just signed in by `method` ("password", "otp", …).
    // `ip` and `userAgent` (the caller's address and program) are kept on the session.
    QJsonObject start(const QString& userId, const QString& method, const QString& ip = {},
                      const QString& userAgent = {});
    // Fresh tokens for an existing session (after a refresh or an MFA step).
    QJsonObject reissue(const QString& sessionId, std::optional<qint64> parentTokenId = {});

    enum class Rotation { Rotated, NotFound, Reused };
    // Marks a refresh token used. A token already used ends its session (every token of it).
    Rotation rotate(const QString& refreshToken, QString* sessionId, qint64* tokenId);

    // The user object, or an empty object when there is no such user.
    QJsonObject userJson(const QString& userId);

private:
    PgConnection& m_db;
    const Jwt& m_jwt;
    QString m_issuer;
};

} // namespace halvio::backend
