/*
 * Converts a session between the JSON of the auth server, the JSON that is stored and typed
 * fields. fromResponse and fromStored first check the keys they need, then share fromMap, which
 * checks nothing itself; toMap goes the other way. The received object is kept in m_raw, so keys
 * without a field of their own survive the round trip.
 */
#include "platform/supabase/session.h"

#include <QJsonDocument>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

bool Session::expiresWithin(qint64 nowSeconds, qint64 marginSeconds) const {
    // Strict: with expiresAt 1000 and now 940, a margin of 60 gives false and 61 gives true.
    return expiresAt - nowSeconds < marginSeconds;
}

QJsonObject Session::claims() const {
    const QList<QByteArray> parts = accessToken.toLatin1().split('.');
    // A JWT has three dot-separated parts, the claims in the middle one; a token of another shape
    // gives an empty object.
    if (parts.size() != 3)
        return {};
    const QByteArray json = QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding |
                                                                 QByteArray::OmitTrailingEquals);
    return QJsonDocument::fromJson(json).object();
}

std::optional<Session> Session::fromResponse(const QJsonObject& body, qint64 nowSeconds) {
    if (!body.value(u"access_token").isString() || !body.value(u"refresh_token").isString() ||
        !body.contains(u"expires_in"))
        return std::nullopt;
    Session session = fromMap(body);
    // With nowSeconds 1000 and expires_in 3600, expiresAt becomes 4600.
    if (!body.value(u"expires_at").isDouble())
        session.expiresAt = nowSeconds + session.expiresIn;
    return session;
}

std::optional<Session> Session::fromStored(const QJsonObject& stored) {
    // expires_at is required here, since the age of a stored expires_in is unknown.
    if (!stored.value(u"access_token").isString() || !stored.value(u"refresh_token").isString() ||
        !stored.value(u"expires_at").isDouble())
        return std::nullopt;
    return fromMap(stored);
}

Session Session::fromMap(const QJsonObject& map) {
    Session session;
    session.m_raw = map;
    // Dropped from the copy that toMap starts from, so it is not stored.
    session.m_raw.remove(u"weak_password");
    session.accessToken = map.value(u"access_token").toString();
    session.tokenType = map.value(u"token_type").toString(u"bearer"_s);
    session.expiresIn = map.value(u"expires_in").toInteger();
    session.expiresAt = map.value(u"expires_at").toInteger();
    session.refreshToken = map.value(u"refresh_token").toString();
    session.providerToken = map.value(u"provider_token").toString();
    session.providerRefreshToken = map.value(u"provider_refresh_token").toString();
    session.user = User::fromMap(map.value(u"user").toObject());
    return session;
}

QJsonObject Session::toMap() const {
    QJsonObject map = m_raw;
    map.insert(u"access_token", accessToken);
    map.insert(u"token_type", tokenType);
    map.insert(u"expires_in", expiresIn);
    map.insert(u"expires_at", expiresAt);
    map.insert(u"refresh_token", refreshToken);
    if (!providerToken.isEmpty())
        map.insert(u"provider_token", providerToken);
    if (!providerRefreshToken.isEmpty())
        map.insert(u"provider_refresh_token", providerRefreshToken);
    map.insert(u"user", user.toMap());
    return map;
}

} // namespace halvio::supabase
