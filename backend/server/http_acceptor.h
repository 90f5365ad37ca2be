#pragma once

#include "backend/server/http_limits.h"

#include <QTcpServer>

namespace halvio::backend {

class Server;

// Accepts connections on one I/O thread from a listening socket shared with the other
// threads' acceptors (SO_REUSEPORT); the connections it makes live on its thread.
class HttpAcceptor : public QTcpServer {
    Q_OBJECT
public:
    HttpAcceptor(Server* server, const HttpLimits& limits);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Server* m_server;
    HttpLimits m_limits;
};

} // namespace halvio::backend
