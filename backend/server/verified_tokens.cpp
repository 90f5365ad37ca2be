/*
 * Remembers checked tokens in a thread-local table, so no locking is needed. A hit repeats just
 * the time check, while a miss goes through the full verification and is stored.
 */
#include "backend/server/verified_tokens.h"

#include <QHash>
#include <QJsonDocument>

namespace halvio::backend {

std::optional<VerifiedTokens::Claims>
VerifiedTokens::verify(const Jwt& jwt, const QByteArray& token, Jwt::Error* error, qint64 now) {
    struct Known {
        quint64 secretId = 0;
        QHash<QByteArray, Claims> tokens;
    };
    thread_local Known known;
    // A token checked with another secret (another server in this process) proves nothing here.
    if (known.secretId != jwt.secretId()) {
        known.tokens.clear();
        known.secretId = jwt.secretId();
    }
    if (const auto it = known.tokens.constFind(token); it != known.tokens.cend()) {
        const Jwt::Error times = Jwt::timesError(it->claims, now);
        if (error)
            *error = times;
        if (times == Jwt::Error::None)
            return *it;
        // A token failing on time is dropped, so its next use takes the full path again.
        known.tokens.erase(it);
        return std::nullopt;
    }
    // Failures are not stored, so they never take up room.
    const auto claims = jwt.verify(token, error, now);
    if (!claims)
        return std::nullopt;
    // Clearing comes before inserting: the 257th token leaves a table of one.
    if (known.tokens.size() >= kMaxTokens)
        known.tokens.clear();
    return *known.tokens.insert(
        token, Claims{*claims, QJsonDocument(*claims).toJson(QJsonDocument::Compact)});
}

} // namespace halvio::backend
