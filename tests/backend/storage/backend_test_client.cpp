/*
 * Gives storage tests two ways to reach the backend: through Qt's network stack, which builds a
 * regular request, and through a bare socket, which leaves the request path untouched. Both block
 * the calling test until an answer or a time limit and return the same Reply, where status 0 means
 * that no HTTP answer was read. New users come from the shared harness, and their access token is
 * what tests pass back in as the bearer.
 */
#include "tests/backend/storage/backend_test_client.h"

#include "platform/supabase/supabase_client.h"
#include "tests/support/backend_harness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

using namespace Qt::StringLiterals;

BackendTestClient::BackendTestClient()
    : m_backend(halvio::test::testBackend()) {}

BackendTestClient::Reply BackendTestClient::send(const QByteArray& method, const QString& path,
                                                 const QByteArray& body, const QString& token,
                                                 const QHash<QByteArray, QByteArray>& headers,
                                                 bool withKey) {
    // fromEncoded takes the address as already percent-encoded, so an escape such as %2e in the
    // path is not encoded a second time.
    QNetworkRequest request(QUrl::fromEncoded(QString(m_backend.url + path).toUtf8()));
    if (withKey) {
        request.setRawHeader("apikey", m_backend.anonKey.toUtf8());
        request.setRawHeader("Authorization",
                             "Bearer " + (token.isEmpty() ? m_backend.anonKey : token).toUtf8());
    }
    // Set after the key and the bearer, so a caller's header of the same name replaces the default
    // one.
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setRawHeader(it.key(), it.value());
    QNetworkReply* reply =
        method == "HEAD" ? m_net.head(request) : m_net.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(15000);
    // The call looks synchronous but runs a local event loop, left either when the reply finishes
    // or after 15 seconds. isFinished() below tells the two apart; on a timeout the reply is
    // aborted and the status stays 0.
    loop.exec();
    Reply out;
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Header names have no fixed case in HTTP, so they are stored in lower case and have to be
        // looked up that way.
        for (const auto& h : reply->rawHeaderPairs())
            out.headers.insert(h.first.toLower(), h.second);
        out.body = reply->readAll();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return out;
}

BackendTestClient::Reply BackendTestClient::sendRaw(const QByteArray& method,
                                                    const QByteArray& rawPath,
                                                    const QByteArray& body, const QString& token,
                                                    const QHash<QByteArray, QByteArray>& headers,
                                                    const QHostAddress& source) {
    const QUrl base(m_backend.url);
    QTcpSocket socket;
    if (!source.isNull() && !socket.bind(source))
        return {};
    // The backend address has to contain its port, since port() gives -1 when there is none.
    socket.connectToHost(base.host(), quint16(base.port()));
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray extra;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        extra += it.key() + ": " + it.value() + "\r\n";
    // This lookup is case-sensitive, so a caller must spell the name exactly like this to replace
    // the default type.
    if (!headers.contains("Content-Type"))
        extra += "Content-Type: text/plain\r\n";
    socket.write(method + ' ' + rawPath + " HTTP/1.1\r\nHost: " + base.host().toUtf8() +
                 "\r\napikey: " + m_backend.anonKey.toUtf8() + "\r\nAuthorization: Bearer " +
                 token.toUtf8() + "\r\n" + extra + "Content-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    QByteArray raw;
    QElapsedTimer timer;
    timer.start();
    // The request asks for the connection to be closed, so the end of the answer shows as a
    // disconnect; the 10 seconds bound a server that keeps it open. Bytes still buffered are read
    // after the loop.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10000) {
        if (socket.waitForReadyRead(500))
            raw += socket.readAll();
    }
    raw += socket.readAll();
    Reply out;
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = raw.left(raw.indexOf("\r\n")).split(' ');
    // "HTTP/1.1 400 Bad Request" splits at the spaces, and its second part gives 400. Only status
    // and body are filled in here, not the headers.
    if (statusLine.size() >= 2)
        out.status = statusLine[1].toInt();
    if (headerEnd >= 0)
        out.body = raw.mid(headerEnd + 4);
    return out;
}

BackendTestClient::Reply BackendTestClient::sendJson(const QByteArray& method, const QString& path,
                                                     const QJsonDocument& body,
                                                     const QString& token) {
    return send(method, path, body.toJson(QJsonDocument::Compact), token,
                {{"Content-Type", "application/json"}});
}

BackendTestClient::User BackendTestClient::newUser() {
    const halvio::test::BackendHarness harness(m_backend);
    const auto account = harness.createUser(u"u"_s);
    const auto client = account.valid() ? harness.signedInClient(account) : nullptr;
    const auto session = client ? client->auth().currentSession() : std::nullopt;
    // A failed step leaves the token empty, which callers check, because send() would otherwise
    // use the API key in its place.
    return {account.id, session ? session->accessToken : QString()};
}
