#pragma once

#include "backend/server/jwt.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace halvio::backend {

// A signed-in client sends the same token with every request: the tokens whose form and
// signature this thread has checked are kept with their claims and the claims' JSON text, so
// the next request checks only the token's times (exp, nbf), as `Jwt::verify` would.
class VerifiedTokens {
public:
    struct Claims {
        QJsonObject claims;
        QByteArray json; // compact
    };
    // As `jwt.verify(token, error, now)`, on this thread's tokens of jwt's secret.
    static std::optional<Claims> verify(const Jwt& jwt, const QByteArray& token,
                                        Jwt::Error* error = nullptr, qint64 now = -1);
    // Tokens kept per thread; one more empties the set, which fills again as they come.
    static constexpr int kMaxTokens = 256;
};

} // namespace halvio::backend
