#pragma once

#include "backend/server/http_request.h"
#include "backend/server/websocket_codec.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace halvio::backend {

class Server;
class WebSocketOutbox;
class WebSocketPeer;

// An upgraded connection on its I/O thread: answers the handshake, reads the client's frames
// (pings answered here, messages handed to the server's thread) and writes what the server
// sends straight to the socket.
class WebSocketSession : public QObject {
    Q_OBJECT
public:
    // `hangUp` ends the connection: our side's end sent, what the client still sends read and
    // dropped for a moment (closing with unread bytes would reset it and lose our last frame).
    WebSocketSession(QTcpSocket* socket, Server* server, std::shared_ptr<WebSocketOutbox> outbox,
                     std::function<void()> hangUp);
    ~WebSocketSession() override;

    // Answers the upgrade `request` (`http10`: sent as HTTP/1.0), `rest` being what followed
    // its head; false when it is refused and the connection ends.
    bool start(const HttpRequest& request, bool http10, const QByteArray& rest);

    void send(WebSocketCodec::Opcode opcode, const QByteArray& payload);
    // `hangUp`: end the connection once the frame is out instead of waiting for the answer.
    void close(quint16 code, const QByteArray& reason, bool hangUp);
    void abort();

private:
    void onReadyRead();
    void process(const QByteArray& bytes);
    void write(const QByteArray& bytes) { write(QByteArrayView(bytes), {}); }
    // `head` then `body`, in one write when the kernel takes them.
    void write(QByteArrayView head, QByteArrayView body);
    void hangUp();

    QPointer<QTcpSocket> m_socket;
    Server* m_server;
    std::shared_ptr<WebSocketOutbox> m_outbox;
    std::shared_ptr<WebSocketPeer> m_peer;
    std::function<void()> m_hangUp;
    quint64 m_id = 0;
    WebSocketCodec m_codec;
    QTimer m_closeWait;
    bool m_closeSent = false;
    bool m_over = false;
};

} // namespace halvio::backend
