/*
 * Reroutes chosen requests to local ports so that the client meets a refused, silent or cut
 * connection. createRequest() picks the port from the current mode and, for AnswerLost, notes the
 * real host and port that relay() then connects to. Both listeners take a port the system picks
 * and work through signals, so the thread's event loop must run for connections to be accepted.
 */
#include "tests/support/unreachable_network.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <utility>

namespace halvio::test {

UnreachableNetwork::UnreachableNetwork() {
    m_silent.listen(QHostAddress::LocalHost, 0);
    connect(&m_silent, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_silent.nextPendingConnection())
            m_held.append(socket); // read nothing, answer nothing
    });
    m_relay.listen(QHostAddress::LocalHost, 0);
    connect(&m_relay, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_relay.nextPendingConnection())
            relay(socket);
    });
}

void UnreachableNetwork::relay(QTcpSocket* client) {
    // The upstream socket is a child of the client socket, so deleting the client frees both.
    auto* upstream = new QTcpSocket(client);
    auto buffered = std::make_shared<QByteArray>();
    // Bytes that come before the upstream is connected wait in the buffer. If 300 arrive early and
    // 200 later, `connected` writes the 300 and the next readyRead the 200.
    const auto pass = [client, upstream, buffered] {
        buffered->append(client->readAll());
        if (upstream->state() == QAbstractSocket::ConnectedState && !buffered->isEmpty()) {
            upstream->write(*buffered);
            buffered->clear();
        }
    };
    connect(client, &QTcpSocket::readyRead, upstream, pass);
    connect(upstream, &QTcpSocket::connected, upstream, pass);
    // The backend has done the work once it answers: the answer never reaches the client.
    connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] {
        upstream->readAll();
        if (m_holdAnswers) {
            // Either socket may be deleted while its answer is held, hence the guarded pointers.
            m_kept.append(qMakePair(QPointer<QTcpSocket>(client), QPointer<QTcpSocket>(upstream)));
            return;
        }
        ++m_dropped;
        upstream->abort();
        client->abort();
        client->deleteLater();
    });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    upstream->connectToHost(m_upstreamHost, quint16(m_upstreamPort));
}

void UnreachableNetwork::setMode(Mode mode, QString path, bool writesOnly) {
    m_mode = mode;
    m_path = std::move(path);
    m_writesOnly = writesOnly;
    if (mode == Mode::Answering) {
        // Nothing will ever answer these connections, so cutting them ends their requests now
        // instead of at the client's time-out.
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_held))
            if (socket)
                socket->abort();
        m_held.clear();
    }
}

void UnreachableNetwork::holdAnswers(bool hold) {
    m_holdAnswers = hold;
    if (hold)
        return;
    // The list is emptied before the loop, because abort() emits signals while it runs.
    for (const auto& [client, upstream] : std::exchange(m_kept, {})) {
        ++m_dropped;
        if (upstream)
            upstream->abort();
        if (client) {
            client->abort();
            client->deleteLater();
        }
    }
}

QNetworkReply* UnreachableNetwork::createRequest(Operation op, const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    const bool read = op == GetOperation || op == HeadOperation;
    // The path test is a prefix match: "/rest/v1/post" also takes "/rest/v1/posts".
    if (m_mode == Mode::Answering || (m_writesOnly && read) ||
        (!m_path.isEmpty() && !request.url().path().startsWith(m_path)))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    QNetworkRequest moved(request);
    QUrl url = request.url();
    if (m_mode == Mode::AnswerLost) {
        m_upstreamHost = url.host();
        m_upstreamPort = url.port(80);
    }
    // The local listeners speak no TLS, so an https address must become http; path, query and
    // headers stay as they were.
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    // Port 1 is not listened on by anything here.
    url.setPort(m_mode == Mode::Refused      ? 1
                : m_mode == Mode::AnswerLost ? int(m_relay.serverPort())
                                             : int(m_silent.serverPort()));
    moved.setUrl(url);
    return QNetworkAccessManager::createRequest(op, moved, outgoingData);
}

} // namespace halvio::test
