#include "tests/support/unreachable_network.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace halvio::test {

UnreachableNetwork::UnreachableNetwork() {
    m_silent.listen(QHostAddress::LocalHost, 0);
    connect(&m_silent, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_silent.nextPendingConnection())
            m_held.append(socket); // read nothing, answer nothing
    });
}

void UnreachableNetwork::setMode(Mode mode, QString path) {
    m_mode = mode;
    m_path = std::move(path);
    if (mode == Mode::Answering) {
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_held))
            if (socket)
                socket->abort();
        m_held.clear();
    }
}

QNetworkReply* UnreachableNetwork::createRequest(Operation op, const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    if (m_mode == Mode::Answering ||
        (!m_path.isEmpty() && !request.url().path().startsWith(m_path)))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    QNetworkRequest moved(request);
    QUrl url = request.url();
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    // Port 1 is not listened on by anything here.
    url.setPort(m_mode == Mode::Refused ? 1 : int(m_silent.serverPort()));
    moved.setUrl(url);
    return QNetworkAccessManager::createRequest(op, moved, outgoingData);
}

} // namespace halvio::test
