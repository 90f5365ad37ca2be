#pragma once

#include <QString>

namespace halvio::live {

// What a room token says of itself (its claims, read without checking: the media server checks
// the signature). An unreadable token gives an empty room.
struct LiveRoomToken {
    QString identity;
    QString room;
    bool canPublish = false;

    static LiveRoomToken read(const QString& token);
};

// The local media server's addresses: the stream of a room under the live address, and the
// server's statistics beside it (the port after the stream port, by the server's own set-up).
struct LiveServerAddress {
    QString streamBase; // rtmp://host:port/live
    QString statistics; // http://host:port+1/stat

    static LiveServerAddress fromUrl(const QString& url);
    bool valid() const { return !streamBase.isEmpty(); }
};

} // namespace halvio::live
