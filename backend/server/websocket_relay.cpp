#include "backend/server/websocket_relay.h"

#include "backend/server/server.h"

#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace halvio::backend {

WebSocketRelay::WebSocketRelay(QTcpSocket* client, Server* server)
    : m_client(client)
    , m_server(server) {}

WebSocketRelay::~WebSocketRelay() {
    if (m_inner)
        m_inner->abort();
}

void WebSocketRelay::start(const QByteArray& head, const QByteArray& rest) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        m_client->abort();
        return;
    }
    m_inner = new QTcpSocket(this);
    if (!m_inner->setSocketDescriptor(fds[0])) {
        ::close(fds[0]);
        ::close(fds[1]);
        m_client->abort();
        return;
    }
    connect(m_client, &QTcpSocket::readyRead, this, &WebSocketRelay::fromClient);
    connect(m_inner, &QTcpSocket::readyRead, this, &WebSocketRelay::fromEndpoint);
    connect(m_client, &QTcpSocket::disconnected, m_inner, [this] {
        m_inner->flush();
        m_inner->disconnectFromHost();
    });
    connect(m_inner, &QTcpSocket::disconnected, m_client, [this] {
        if (m_client) {
            m_client->flush();
            m_client->disconnectFromHost();
        }
    });
    m_server->acceptWebSocket(fds[1]);
    m_inner->write(head);
    if (!rest.isEmpty()) {
        if (!scan(rest))
            return fail();
        m_inner->write(rest);
    }
    // Bytes that were already waiting on the client socket.
    if (m_client->bytesAvailable() > 0)
        fromClient();
}

bool WebSocketRelay::scan(const QByteArray& data) {
    qsizetype i = 0;
    while (i < data.size()) {
        if (m_payloadLeft > 0) {
            const qint64 n = qMin<qint64>(m_payloadLeft, data.size() - i);
            m_payloadLeft -= n;
            i += n;
            continue;
        }
        m_frameHead.append(data.at(i++));
        if (m_frameHead.size() < 2)
            continue;
        const auto b1 = quint8(m_frameHead.at(1));
        if (!(b1 & 0x80))
            return false;
        const int len7 = b1 & 0x7f;
        const int extra = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
        if (m_frameHead.size() < 2 + extra + 4)
            continue;
        quint64 len = quint64(len7);
        if (extra > 0) {
            len = 0;
            for (int k = 0; k < extra; ++k)
                len = (len << 8) | quint8(m_frameHead.at(2 + k));
            if (len >> 62)
                return false; // the top bit must be zero; huge lengths are refused
        }
        m_payloadLeft = qint64(len);
        m_frameHead.clear();
    }
    return true;
}

void WebSocketRelay::fromClient() {
    if (m_failed || !m_client)
        return;
    const QByteArray data = m_client->readAll();
    if (data.isEmpty())
        return;
    if (!scan(data))
        return fail();
    m_inner->write(data);
}

void WebSocketRelay::fromEndpoint() {
    const QByteArray data = m_inner->readAll();
    if (!m_client || m_failed || data.isEmpty())
        return;
    // Straight to the kernel when nothing waits before it: through the socket's buffer each
    // frame cost an allocation, a write notifier switched on and off and one more turn of this
    // thread's event loop over all its sockets. What the kernel does not take is buffered.
    qsizetype sent = 0;
    if (m_client->bytesToWrite() == 0 && m_client->state() == QAbstractSocket::ConnectedState) {
        const ssize_t n = ::send(int(m_client->socketDescriptor()), data.constData(),
                                 size_t(data.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent = qsizetype(n);
    }
    if (sent < data.size())
        m_client->write(data.constData() + sent, data.size() - sent);
}

void WebSocketRelay::fail() {
    m_failed = true;
    // Close frame from the server (never masked): 1002, protocol error.
    const QByteArray reason = "unmasked client frame";
    QByteArray frame;
    frame.append(char(0x88));
    frame.append(char(2 + reason.size()));
    frame.append(char(1002 >> 8));
    frame.append(char(1002 & 0xff));
    frame.append(reason);
    if (m_client) {
        m_client->write(frame);
        m_client->disconnectFromHost();
    }
    if (m_inner)
        m_inner->abort();
}

} // namespace halvio::backend
