#pragma once

#include <QByteArray>
#include <QString>

namespace halvio::backend {

// Access tokens of the live-room service: HS256 with the API secret, `iss` the API key,
// `sub` the participant's identity and a `video` grant for one room.
class FunctionsRoomToken {
public:
    static constexpr qint64 lifetimeSeconds = 6 * 3600;

    static QByteArray create(const QByteArray& apiKey, const QByteArray& apiSecret,
                             const QString& identity, const QString& room, bool canPublish,
                             qint64 nowUnixSeconds);
};

} // namespace halvio::backend
