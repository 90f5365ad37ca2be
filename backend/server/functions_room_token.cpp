/*
 * Builds and signs the claims of a room token without checking its arguments, so the caller must
 * already have settled identity, room and publishing right. FunctionsService::mediaCheck reads
 * iss, sub and the video grant back, so claim names must stay the same on both sides.
 */
#include "backend/server/functions_room_token.h"

#include "backend/server/jwt.h"

#include <QJsonObject>

namespace halvio::backend {

QByteArray FunctionsRoomToken::create(const QByteArray& apiKey, const QByteArray& apiSecret,
                                      const QString& identity, const QString& room, bool canPublish,
                                      qint64 now) {
    const QJsonObject video{{QStringLiteral("room"), room},
                            {QStringLiteral("roomJoin"), true},
                            {QStringLiteral("canPublish"), canPublish},
                            // Viewers only watch: chat travels on the realtime channel.
                            {QStringLiteral("canPublishData"), canPublish},
                            {QStringLiteral("canSubscribe"), true}};
    // Times are unix seconds: with now at 1700000000 the token is valid from that second and
    // expires at 1700021600.
    const QJsonObject claims{{QStringLiteral("iss"), QString::fromLatin1(apiKey)},
                             {QStringLiteral("sub"), identity},
                             {QStringLiteral("name"), identity},
                             {QStringLiteral("nbf"), now},
                             {QStringLiteral("iat"), now},
                             {QStringLiteral("exp"), now + lifetimeSeconds},
                             {QStringLiteral("video"), video}};
    return Jwt(apiSecret).sign(claims);
}

} // namespace halvio::backend
