#pragma once

#include "backend/server/http_limits.h"

#include <QByteArray>
#include <QTcpServer>

#include <memory>

namespace halvio::backend {

class Server;
class WebSocketOutbox;
class Worker;

// Accepts connections on one I/O thread from a listening socket shared with the other
// threads' acceptors (SO_REUSEPORT); the connections it makes live on its thread, and their
// database work runs there too, on the thread's own connections.
class HttpAcceptor : public QTcpServer {
    Q_OBJECT
public:
    HttpAcceptor(Server* server, const HttpLimits& limits, int index);
    ~HttpAcceptor() override;

    Worker& worker() { return *m_worker; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Server* m_server;
    HttpLimits m_limits;
    std::unique_ptr<Worker> m_worker;
    std::shared_ptr<WebSocketOutbox> m_outbox; // for this thread's WebSocket sessions
};

} // namespace halvio::backend
