#pragma once

#include "backend/server/jwt.h"

#include <QByteArray>
#include <QString>

namespace halvio::backend {

// Signed object addresses: a token whose claims name the object ("bucket/name" in `url`) and
// when it stops working (`exp`). Its key is derived from the server secret, so a signed
// address is never a valid access token and the other way round.
class StorageSigner {
public:
    explicit StorageSigner(const QByteArray& serverSecret);

    QString sign(const QString& bucket, const QString& name, qint64 expiresInSeconds,
                 qint64 nowSeconds = -1) const;
    bool verify(const QString& token, const QString& bucket, const QString& name,
                qint64 nowSeconds = -1) const;

private:
    Jwt m_jwt;
};

} // namespace halvio::backend
