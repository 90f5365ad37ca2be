/*
 * Finds one room in an XML statistics document by streaming through it once. Each "stream" element
 * is gathered into a fresh record, which is returned at its end tag if its name was the room's;
 * without a match, or when broken XML ends the loop first, the default value comes back.
 */
#include "platform/live/live_room_stats.h"

#include <QXmlStreamReader>

namespace halvio::live {

LiveRoomStats LiveRoomStats::read(const QByteArray& xml, const QString& room) {
    LiveRoomStats out;
    QXmlStreamReader r(xml);
    int depth = 0;
    int streamDepth = -1;
    bool ours = false;
    LiveRoomStats current;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = r.name();
            if (name == QLatin1String("stream")) {
                streamDepth = depth;
                ours = false;
                current = {};
            } else if (streamDepth > 0 && depth == streamDepth + 1) {
                if (name == QLatin1String("name"))
                    ours = r.readElementText() == room, --depth;
                else if (name == QLatin1String("nclients"))
                    current.clients = r.readElementText().toInt(), --depth;
                else if (name == QLatin1String("publishing"))
                    current.publishing = true;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            // Decided only here, so the children may come in any order.
            if (depth == streamDepth) {
                if (ours) {
                    current.found = true;
                    return current;
                }
                streamDepth = -1;
            }
            --depth;
        }
    }
    return out;
}

} // namespace halvio::live
