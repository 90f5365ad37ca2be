/*
 * Answers HTTP requests from the event loop of its own thread, so a test on that thread must let
 * the loop run before anything arrives. Each connection collects bytes until a full header is in;
 * then the path is counted and the request is held open, answered from the stored bodies or
 * answered with 404.
 */
#include "tiny_http_server.h"

#include <QTcpSocket>

TinyHttpServer::TinyHttpServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void TinyHttpServer::serve(const QByteArray& path, const QByteArray& body,
                           const QByteArray& contentType) {
    m_bodies.insert(path, {body, contentType});
}

QUrl TinyHttpServer::url(const QByteArray& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                    .arg(m_server.serverPort())
                    .arg(QString::fromLatin1(path)));
}

void TinyHttpServer::onReadyRead(QTcpSocket* socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    // A header can arrive in pieces, so the part read so far waits in a property of the socket
    // until the blank line comes.
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", buffer.mid(end + 4));
    // "GET /red.png HTTP/1.1" gives /red.png; a line without a space gives an empty path, because
    // value() tolerates an index out of range.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QByteArray path = requestLine.value(1);
    ++m_hits[path];
    if (m_held.contains(path)) {
        // Connected only now, so a client that closes after nothing but normal answers is not
        // counted.
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_abandoned; });
        return;
    }
    QByteArray response;
    auto it = m_bodies.constFind(path);
    if (it == m_bodies.constEnd()) {
        response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\n"
                   "not found";
    } else {
        response = "HTTP/1.1 200 OK\r\nContent-Type: " + it->second +
                   "\r\nCache-Control: max-age=3600\r\nContent-Length: " +
                   QByteArray::number(it->first.size()) + "\r\n\r\n" + it->first;
    }
    socket->write(response);
}
