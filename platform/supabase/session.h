#pragma once

#include "platform/supabase/user.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio::supabase {

// A signed-in session: the tokens and the user they belong to. Stored as JSON under the
// session key of the secure store.
class Session {
public:
    QString accessToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    qint64 expiresAt = 0; // unix seconds
    QString refreshToken;
    QString providerToken;
    QString providerRefreshToken;
    User user;

    // True when less than `marginSeconds` remain at `nowSeconds`.
    bool expiresWithin(qint64 nowSeconds, qint64 marginSeconds) const;
    // Claims of the access token (unverified; only the server checks signatures).
    QJsonObject claims() const;

    // A body is a session only with access_token, refresh_token and expires_in; expires_at
    // is computed from `nowSeconds` when the server omits it.
    static std::optional<Session> fromResponse(const QJsonObject& body, qint64 nowSeconds);
    // A stored value is usable with access_token, refresh_token and expires_at.
    static std::optional<Session> fromStored(const QJsonObject& stored);
    static Session fromMap(const QJsonObject& map);
    QJsonObject toMap() const;

private:
    QJsonObject m_raw;
};

} // namespace halvio::supabase
