#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QTcpSocket;

namespace halvio::backend {

class Server;

// Carries an upgraded connection to the server's WebSocket endpoint over a socket pair, and
// checks on the way that every frame from the client is masked, as the protocol requires of
// clients: an unmasked frame closes the connection with 1002 (protocol error).
class WebSocketRelay : public QObject {
    Q_OBJECT
public:
    WebSocketRelay(QTcpSocket* client, Server* server);
    ~WebSocketRelay() override;

    // `head` is the upgrade request's head, `rest` what followed it.
    void start(const QByteArray& head, const QByteArray& rest);

    // Scans client bytes; false at the first unmasked frame.
    bool scan(const QByteArray& data);

private:
    void fromClient();
    void fromEndpoint();
    void fail();

    QPointer<QTcpSocket> m_client;
    Server* m_server;
    QTcpSocket* m_inner = nullptr; // our end of the pair
    QByteArray m_frameHead;
    qint64 m_payloadLeft = 0;
    bool m_failed = false;
};

} // namespace halvio::backend
