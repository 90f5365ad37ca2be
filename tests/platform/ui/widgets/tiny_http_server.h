#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QUrl>

// A minimal HTTP/1.1 server on 127.0.0.1 for image loading tests: fixed bodies by path, 404
// otherwise, and paths that never answer (to test requests dropped by their requester).
class TinyHttpServer : public QObject {
    Q_OBJECT
public:
    TinyHttpServer();

    void serve(const QByteArray& path, const QByteArray& body, const QByteArray& contentType);
    // Requests to this path are held open without an answer.
    void hold(const QByteArray& path) { m_held.insert(path, true); }

    QUrl url(const QByteArray& path) const;
    int hits(const QByteArray& path) const { return m_hits.value(path); }
    // Connections that the client closed while their request was held.
    int abandoned() const { return m_abandoned; }

private:
    void onReadyRead(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, std::pair<QByteArray, QByteArray>> m_bodies;
    QHash<QByteArray, bool> m_held;
    QHash<QByteArray, int> m_hits;
    int m_abandoned = 0;
};
