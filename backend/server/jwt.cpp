/*
 * Signs claims as HS256 tokens and checks tokens that come back. A token is three base64url parts
 * joined by dots, and the HMAC covers the first two exactly as they are written. verify() works
 * from the cheapest check to the claims: shape, algorithm, signature, and only then the payload
 * and its times, so no claim is parsed before the signature matches.
 */
#include "backend/server/jwt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include <atomic>

namespace halvio::backend {

namespace {

bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length instead of stopping at the first one, so the
    // time taken does not tell how many leading bytes were right.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

Jwt::Jwt(QByteArray secret)
    : m_secret(std::move(secret)) {
    // Atomic because tokens may be set up on several threads. Copies do not run this constructor
    // and so keep their number.
    static std::atomic<quint64> made{0};
    m_secretId = ++made;
}

QByteArray Jwt::base64Url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Jwt::fromBase64Url(QByteArrayView data, bool* ok) {
    // Decoding is strict: a character outside the alphabet makes it fail, where the default would
    // skip it.
    auto r = QByteArray::fromBase64Encoding(data.toByteArray(),
                                            QByteArray::Base64UrlEncoding |
                                                QByteArray::AbortOnBase64DecodingErrors);
    if (ok)
        *ok = bool(r);
    return r.decoded;
}

QByteArray Jwt::sign(const QJsonObject& claims) const {
    // The header is the same for each token, so it is encoded once.
    static const QByteArray header = base64Url(QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})"));
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray input = header + '.' + payload;
    return input + '.' +
           base64Url(QMessageAuthenticationCode::hash(input, m_secret, QCryptographicHash::Sha256));
}

std::optional<QJsonObject> Jwt::verify(QByteArrayView token, Error* error, qint64 now) const {
    auto fail = [&](Error e) -> std::optional<QJsonObject> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    if (error)
        *error = Error::None;
    // Without a secret no token passes, since anyone could sign with an empty key. The length cap
    // bounds the work spent on one token.
    if (m_secret.isEmpty() || token.size() > 16384)
        return fail(Error::Malformed);
    const qsizetype d1 = token.indexOf('.');
    const qsizetype d2 = d1 < 0 ? -1 : token.indexOf('.', d1 + 1);
    // Exactly two dots with text before each: "a.b.c" gives d1 = 1 and d2 = 3, while ".b.c",
    // "a..c" and "a.b.c.d" fail.
    if (d1 <= 0 || d2 <= d1 + 1 || token.indexOf('.', d2 + 1) >= 0)
        return fail(Error::Malformed);
    bool ok = false;
    const QJsonDocument header = QJsonDocument::fromJson(fromBase64Url(token.first(d1), &ok));
    if (!ok || !header.isObject())
        return fail(Error::Malformed);
    // The token's header may not choose the algorithm, so one that says "none" stops here.
    if (header.object().value(QLatin1String("alg")).toString() != QLatin1String("HS256"))
        return fail(Error::Algorithm);
    // The HMAC is taken over the received text, as serialising the JSON again could change its
    // bytes.
    const QByteArray expected = base64Url(QMessageAuthenticationCode::hash(
        token.first(d2).toByteArray(), m_secret, QCryptographicHash::Sha256));
    if (!constantTimeEqual(expected, token.sliced(d2 + 1).toByteArray()))
        return fail(Error::Signature);
    const QJsonDocument payload =
        QJsonDocument::fromJson(fromBase64Url(token.sliced(d1 + 1, d2 - d1 - 1), &ok));
    if (!ok || !payload.isObject())
        return fail(Error::Malformed);
    const QJsonObject claims = payload.object();
    if (const Error e = timesError(claims, now); e != Error::None)
        return fail(e);
    return claims;
}

Jwt::Error Jwt::timesError(const QJsonObject& claims, qint64 now) {
    if (now < 0)
        now = QDateTime::currentSecsSinceEpoch();
    // A missing exp means no expiry, but one that is not a number counts as expired. The limit
    // itself is too late: exp 100 fails at second 100.
    const QJsonValue exp = claims.value(QLatin1String("exp"));
    if (!exp.isUndefined() && (!exp.isDouble() || exp.toDouble() <= double(now)))
        return Error::Expired;
    // Here the limit is included: nbf 100 passes at second 100. An nbf that is not a number is
    // ignored.
    const QJsonValue nbf = claims.value(QLatin1String("nbf"));
    if (nbf.isDouble() && nbf.toDouble() > double(now))
        return Error::NotYetValid;
    return Error::None;
}

} // namespace halvio::backend
