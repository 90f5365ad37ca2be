#pragma once

#include <QByteArray>
#include <QMutex>

namespace halvio::backend {

class WebSocketPeer;

// Whether a joined channel still takes its changes, read where a change's frames are handed to
// the socket without a look-up of the channel. It is shut before the channel's leave or close
// goes out, under the same lock a sender holds while it hands a frame on, so no change follows
// them, whichever thread sends.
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
