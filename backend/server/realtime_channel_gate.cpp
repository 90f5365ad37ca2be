/*
 * Passes text to a socket until the gate is shut; one mutex covers the check, the hand-over and
 * the shutting.
 */
#include "backend/server/realtime_channel_gate.h"

#include "backend/server/websocket_peer.h"

namespace halvio::backend {

void RealtimeChannelGate::shut() {
    const QMutexLocker lock(&m_mutex);
    m_open = false;
}

bool RealtimeChannelGate::send(const WebSocketPeer& socket, const QByteArray& text) {
    const QMutexLocker lock(&m_mutex);
    if (m_open)
        socket.sendText(text);
    return m_open;
}

} // namespace halvio::backend
