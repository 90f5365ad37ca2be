#pragma once

#include "backend/server/websocket_codec.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>

namespace halvio::backend {

class WebSocketOutbox;

// The server thread's end of a WebSocket session that lives on an I/O thread. Sending works
// from any thread (the frames are written on the session's own); what the client sends arrives
// on the server's thread, in order, at the receiver set there.
class WebSocketPeer {
public:
    // Text and binary messages; Kind::Close (no payload) once the connection has ended.
    using Receiver = std::function<void(WebSocketCodec::Kind, const QByteArray&)>;

    WebSocketPeer(QUrl requestUrl, std::shared_ptr<WebSocketOutbox> outbox, quint64 session);

    const QUrl& requestUrl() const { return m_requestUrl; }

    void sendText(const QByteArray& utf8) const;
    void sendBinary(const QByteArray& bytes) const;
    // Starts the closing handshake; the connection ends when the client answers.
    void close(quint16 code, const QString& reason) const;
    // Sends the close frame and ends the connection at once.
    void refuse(quint16 code, const QString& reason) const;
    void abort() const;

    // On the server's thread.
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }
    void receive(WebSocketCodec::Kind kind, const QByteArray& payload) const;

private:
    QUrl m_requestUrl;
    std::shared_ptr<WebSocketOutbox> m_outbox;
    quint64 m_session;
    Receiver m_receiver;
};

} // namespace halvio::backend
