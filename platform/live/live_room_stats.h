#pragma once

#include <QByteArray>
#include <QString>

namespace halvio::live {

// One room in the media server's statistics: whether its broadcaster publishes and how many
// clients (the broadcaster included) are on its stream.
struct LiveRoomStats {
    bool found = false;
    bool publishing = false;
    int clients = 0;

    static LiveRoomStats read(const QByteArray& xml, const QString& room);
};

} // namespace halvio::live
