#pragma once

#include <QByteArray>
#include <QMutex>

namespace halvio::backend {

class WebSocketPeer;

// Whether a joined channel still takes its changes, for the workers that send them straight to
// its socket. The server thread shuts it before the channel's leave or close goes out, under the
// same lock a worker holds while it hands a frame to the socket, so no change follows them.
class RealtimeChannelGate {
public:
    // On the server thread.
    void shut();
    // Any thread: false once shut, and nothing is sent.
    bool send(const WebSocketPeer& socket, const QByteArray& text);

private:
    QMutex m_mutex;
    bool m_open = true;
};

} // namespace halvio::backend
