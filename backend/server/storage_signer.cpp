/*
 * Issues and checks signed object addresses as JWTs. Both directions join bucket and name with a
 * slash, and verify compares the whole string, so the two must keep building it alike.
 */
#include "backend/server/storage_signer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

namespace halvio::backend {

// The label is the HMAC message and the server secret its key, so changing either one voids the
// addresses signed before.
StorageSigner::StorageSigner(const QByteArray& serverSecret)
    : m_jwt(QMessageAuthenticationCode::hash("storage signed urls", serverSecret,
                                             QCryptographicHash::Sha256)) {}

QString StorageSigner::sign(const QString& bucket, const QString& name, qint64 expiresInSeconds,
                            qint64 nowSeconds) const {
    // With nowSeconds 1000 and 60 seconds to live, iat is 1000 and exp 1060.
    if (nowSeconds < 0)
        nowSeconds = QDateTime::currentSecsSinceEpoch();
    const QJsonObject claims{{QStringLiteral("url"), QString(bucket + u'/' + name)},
                             {QStringLiteral("iat"), nowSeconds},
                             {QStringLiteral("exp"), nowSeconds + expiresInSeconds}};
    return QString::fromLatin1(m_jwt.sign(claims));
}

bool StorageSigner::verify(const QString& token, const QString& bucket, const QString& name,
                           qint64 nowSeconds) const {
    const auto claims = m_jwt.verify(token.toLatin1(), nullptr, nowSeconds);
    // A token lacking a numeric exp is refused.
    return claims && claims->value(QStringLiteral("exp")).isDouble() &&
           claims->value(QStringLiteral("url")).toString() == bucket + u'/' + name;
}

} // namespace halvio::backend
