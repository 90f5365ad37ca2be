#include "backend/server/websocket_session.h"

#include "backend/server/server.h"
#include "backend/server/websocket_outbox.h"
#include "backend/server/websocket_peer.h"

#include <QDateTime>
#include <QLocale>
#include <QTcpSocket>

#include <sys/socket.h>

namespace halvio::backend {

namespace {

// How long a close we started waits for the client's answer.
constexpr int kCloseWaitMs = 5000;

bool hasToken(const QByteArray& list, const QByteArray& token) {
    for (const QByteArray& item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

WebSocketSession::WebSocketSession(QTcpSocket* socket, Server* server,
                                   std::shared_ptr<WebSocketOutbox> outbox,
                                   std::function<void()> hangUp)
    : m_socket(socket)
    , m_server(server)
    , m_outbox(std::move(outbox))
    , m_hangUp(std::move(hangUp)) {
    m_closeWait.setSingleShot(true);
    connect(&m_closeWait, &QTimer::timeout, this, &WebSocketSession::hangUp);
}

WebSocketSession::~WebSocketSession() {
    if (!m_peer)
        return;
    m_outbox->remove(m_id);
    // However it ended, the server's side hears it once, after the messages before it.
    QMetaObject::invokeMethod(
        m_server, [peer = m_peer] { peer->receive(WebSocketCodec::Kind::Close, {}); },
        Qt::QueuedConnection);
}

bool WebSocketSession::start(const HttpRequest& request, bool http10, const QByteArray& rest) {
    const QByteArray key = request.header("sec-websocket-key").trimmed();
    const QByteArray versions = request.header("sec-websocket-version");
    // What a client that is no WebSocket client sends gets no answer.
    if (http10 || request.header("host").isEmpty() ||
        !hasToken(request.header("connection"), "upgrade") || key.isEmpty() || versions.isEmpty()) {
        hangUp();
        return false;
    }
    if (!hasToken(versions, "13")) {
        write("HTTP/1.1 400 Bad Request\r\nSec-WebSocket-Version: 13\r\n\r\n");
        hangUp();
        return false;
    }
    const QByteArray origin = request.header("origin");
    const QByteArray date =
        QLocale::c()
            .toString(QDateTime::currentDateTimeUtc(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'")
            .toLatin1();
    write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: " +
          WebSocketCodec::acceptKey(key) +
          "\r\nServer: halvio-backend\r\nAccess-Control-Allow-Credentials: false\r\n"
          "Access-Control-Allow-Methods: GET\r\nAccess-Control-Allow-Headers: content-type\r\n"
          "Access-Control-Allow-Origin: " +
          (origin.isEmpty() ? QByteArray("*") : origin) + "\r\nDate: " + date + "\r\n\r\n");
    m_id = m_outbox->add(this);
    QByteArray target = request.rawPath;
    if (!request.rawQuery.isEmpty())
        target += '?' + request.rawQuery;
    m_peer = std::make_shared<WebSocketPeer>(QUrl::fromEncoded("ws://localhost" + target), m_outbox,
                                             m_id);
    m_server->acceptWebSocket(m_peer);
    connect(m_socket, &QTcpSocket::readyRead, this, &WebSocketSession::onReadyRead);
    if (!rest.isEmpty())
        process(rest);
    // Bytes that were already waiting on the socket.
    if (m_socket && m_socket->bytesAvailable() > 0)
        onReadyRead();
    return true;
}

void WebSocketSession::onReadyRead() {
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (!m_over && !bytes.isEmpty())
        process(bytes);
}

void WebSocketSession::process(const QByteArray& bytes) {
    using Kind = WebSocketCodec::Kind;
    m_codec.append(bytes);
    while (!m_over) {
        WebSocketCodec::Event event = m_codec.next();
        switch (event.kind) {
        case Kind::None:
            return;
        case Kind::Text:
        case Kind::Binary:
            // Once we have asked to close, the client's messages are no longer read.
            if (!m_closeSent)
                QMetaObject::invokeMethod(
                    m_server,
                    [peer = m_peer, kind = event.kind, payload = std::move(event.payload)] {
                        peer->receive(kind, payload);
                    },
                    Qt::QueuedConnection);
            break;
        case Kind::Ping:
            write(WebSocketCodec::encode(WebSocketCodec::Opcode::Pong, event.payload));
            break;
        case Kind::Pong:
            break;
        case Kind::Close:
            // The answer to our close, or the client's own close: echoed.
            if (!m_closeSent)
                write(WebSocketCodec::closeFrame(event.code, event.reason));
            hangUp();
            return;
        case Kind::Error:
            write(WebSocketCodec::closeFrame(event.code, event.reason));
            hangUp();
            return;
        }
    }
}

void WebSocketSession::send(WebSocketCodec::Opcode opcode, const QByteArray& payload) {
    if (m_closeSent || m_over)
        return;
    if (payload.size() > WebSocketCodec::kOutgoingFrameBytes) {
        write(WebSocketCodec::encode(opcode, payload));
        return;
    }
    // One frame: its head and the payload go out side by side, not copied into one text.
    char head[WebSocketCodec::kMaxHeadBytes];
    const qsizetype headBytes =
        WebSocketCodec::writeHead(quint8(0x80 | quint8(opcode)), quint64(payload.size()), head);
    write(QByteArrayView(head, headBytes), payload);
}

void WebSocketSession::close(quint16 code, const QByteArray& reason, bool hangUpNow) {
    if (m_closeSent || m_over)
        return;
    m_closeSent = true;
    write(WebSocketCodec::closeFrame(code, reason));
    if (hangUpNow)
        hangUp();
    else
        m_closeWait.start(kCloseWaitMs);
}

void WebSocketSession::abort() {
    m_over = true;
    if (m_socket)
        m_socket->abort();
}

void WebSocketSession::write(QByteArrayView head, QByteArrayView body) {
    if (!m_socket || m_over)
        return;
    // Straight to the kernel when nothing waits before it: through the socket's buffer each
    // frame cost an allocation, a write notifier switched on and off and one more turn of this
    // thread's event loop over all its sockets. What the kernel does not take is buffered.
    qsizetype sent = 0;
    if (m_socket->bytesToWrite() == 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        iovec parts[2] = {{const_cast<char*>(head.data()), size_t(head.size())},
                          {const_cast<char*>(body.data()), size_t(body.size())}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = body.isEmpty() ? 1 : 2;
        const ssize_t n =
            ::sendmsg(int(m_socket->socketDescriptor()), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent = qsizetype(n);
    }
    if (sent < head.size())
        m_socket->write(head.data() + sent, head.size() - sent);
    const qsizetype bodySent = qMax<qsizetype>(0, sent - head.size());
    if (bodySent < body.size())
        m_socket->write(body.data() + bodySent, body.size() - bodySent);
}

void WebSocketSession::hangUp() {
    if (m_over)
        return;
    m_over = true;
    m_closeWait.stop();
    m_hangUp();
}

} // namespace halvio::backend
