#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace halvio::backend {

// Who is asking: resolved from the `apikey` header and the `Authorization: Bearer` token.
struct RequestContext {
    enum class Key { None, Anon, Service, Invalid };
    enum class Token { None, Valid, Invalid, Expired, BadRole };

    Key key = Key::None;
    Token token = Token::None; // state of the bearer token (None: absent or equal to the key)
    QByteArray bearer;         // the raw bearer token, as sent
    QString role;              // database role: anon, authenticated or service_role
    QString userId;            // `sub` of a valid user token, else empty
    QJsonObject claims;        // verified claims (of the token, else of the API key)
    QByteArray claimsJson;     // the same, compact JSON text for request.jwt.claims

    bool isAnon() const { return role == QLatin1String("anon"); }
    bool isService() const { return role == QLatin1String("service_role"); }
    bool isUser() const { return role == QLatin1String("authenticated") && !userId.isEmpty(); }

    // A context with the given role and no user (for internal work).
    static RequestContext forRole(const QString& role);
};

} // namespace halvio::backend
