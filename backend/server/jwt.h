#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>

#include <optional>

namespace halvio::backend {

// HS256 JSON Web Tokens signed with the server's secret.
class Jwt {
public:
    enum class Error { None, Malformed, Algorithm, Signature, Expired, NotYetValid };

    explicit Jwt(QByteArray secret = {});

    QByteArray sign(const QJsonObject& claims) const;
    // Checks shape, algorithm, signature and exp/nbf (with `now` in unix seconds, -1 = clock).
    std::optional<QJsonObject> verify(QByteArrayView token, Error* error = nullptr,
                                      qint64 now = -1) const;
    // The exp/nbf part of `verify` alone, for claims whose signature was checked before.
    static Error timesError(const QJsonObject& claims, qint64 now = -1);
    // Tells secrets apart without holding them: equal for copies, different for each new one.
    quint64 secretId() const { return m_secretId; }

    static QByteArray base64Url(const QByteArray& data);
    static QByteArray fromBase64Url(QByteArrayView data, bool* ok = nullptr);

private:
    QByteArray m_secret;
    quint64 m_secretId;
};

} // namespace halvio::backend
