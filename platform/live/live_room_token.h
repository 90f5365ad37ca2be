#pragma once

#include <QString>
#include <QStringList>

namespace halvio::live {

// What a room token says of itself (its claims, read without checking: the media server checks
// the signature). An unreadable token gives an empty room.
struct LiveRoomToken {
    QString identity;
    QString room;
    bool canPublish = false;

    static LiveRoomToken read(const QString& token);
};

// A room token as it travels to the local media server, which keeps at most 255 characters of
// any one field: three pieces, in the connection's swf address, after a "?" of the
// connection's own address, and in the stream's "token" argument; the backend joins them back
// before it checks the token.
struct LiveTokenPieces {
    QString first;  // -rtmp_swfurl
    QString second; // -rtmp_tcurl <live address>?<second>
    QString third;  // ?token=

    static constexpr int kFirst = 240;
    static constexpr int kSecond = 200;
    static LiveTokenPieces split(const QString& token);
    // The ffmpeg options that carry the first two pieces to the live address `streamBase`.
    QStringList ffmpegOptions(const QString& streamBase) const;
    // Removes the pieces from a text meant for a log.
    QString scrub(QString text) const;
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
