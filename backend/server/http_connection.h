#pragma once

#include "backend/server/http_limits.h"
#include "backend/server/http_request.h"
#include "backend/server/http_response.h"
#include "backend/server/request_counters.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

class QTcpSocket;
class QTemporaryFile;

namespace halvio::backend {

class Server;
class WebSocketOutbox;
class WebSocketSession;

// One HTTP/1.1 client connection: reads requests (keep-alive, pipelined, Content-Length or
// chunked bodies) within the server's limits, hands each to the server, and writes the answers
// in request order. A WebSocket upgrade turns the connection into a WebSocket session on the
// same thread. Lives on one I/O thread.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    // `outbox`: where other threads send to this thread's WebSocket sessions.
    HttpConnection(qintptr descriptor, Server* server, const HttpLimits& limits,
                   std::shared_ptr<WebSocketOutbox> outbox, QObject* parent = nullptr);
    ~HttpConnection() override;

    bool isOpen() const;
    // Writes the answer of request `seq` once every earlier answer is written; a labelled
    // answer is counted as answered, or as cancelled when its client has gone.
    void deliver(quint64 seq, const HttpResponse& response, bool head,
                 const RequestLabel& label = {});

    static QByteArray reasonPhrase(int status);

private:
    enum class State { Head, Body, Chunked, Closing, WebSocket };

    void onReadyRead();
    void process();
    bool readHead();
    bool readBody();
    bool readChunks();
    void appendBody(const QByteArray& data);
    void dispatch();
    // Answers `status` at once and closes the connection after the answers before it.
    void refuse(const HttpResponse& response);
    void onTimeout();
    void closeGracefully();
    void writeOut(const QByteArray& bytes);
    void armTimer(int ms);
    // The client closed or reset its end (seen before the event loop tells).
    bool peerGone() const;

    Server* m_server;
    std::shared_ptr<RequestCounters> m_counters;
    HttpLimits m_limits;
    QTcpSocket* m_socket;
    QTimer m_timer;
    QByteArray m_buffer;
    State m_state = State::Head;

    HttpRequest m_request;
    // The header lines of the last request and what they parsed to: a client sends the same
    // ones request after request, and building the table anew cost a large allocation each.
    QByteArray m_lastHeaderLines;
    QHash<QByteArray, QByteArray> m_lastHeaders;
    qint64 m_bodyLimit = 0;
    qint64 m_bodySize = 0;
    std::unique_ptr<QTemporaryFile> m_spool;
    qint64 m_remaining = 0;  // body bytes still to come (Content-Length)
    qint64 m_chunkLeft = -1; // -1: at a chunk-size line; -2: in the trailers
    bool m_keepAlive = true;

    quint64 m_nextSeq = 0;
    quint64 m_nextWrite = 0;
    struct Ready {
        QByteArray bytes;
        QByteArray body; // a large body, written after `bytes` without a copy
        RequestLabel label;
    };
    std::map<quint64, Ready> m_ready;
    bool m_closeAfter = false;
    bool m_lingering = false;
    bool m_halfClosed = false;
    std::shared_ptr<WebSocketOutbox> m_outbox;
    std::unique_ptr<WebSocketSession> m_webSocket;
};

} // namespace halvio::backend
