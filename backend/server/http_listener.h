#pragma once

#include "backend/server/http_limits.h"

#include <QtGlobal>

#include <memory>
#include <vector>

class QThread;

namespace halvio::backend {

class ConnectionDealer;
class HttpAcceptor;
class Server;

// Serves HTTP on several threads, each with its own event loop; a thread of its own listens on
// the loopback port and hands each new connection to the thread that holds the fewest.
class HttpListener {
public:
    HttpListener(Server* server, const HttpLimits& limits, int threads);
    ~HttpListener();

    // Binds 127.0.0.1:port (0 picks a free port) and starts the threads; the port, or 0.
    quint16 listen(quint16 port);
    // Closes the listening socket and every connection, then joins the threads.
    void stop();

private:
    struct Loop {
        QThread* thread = nullptr;
        HttpAcceptor* acceptor = nullptr;
    };
    Server* m_server;
    HttpLimits m_limits;
    int m_threads;
    std::vector<Loop> m_loops;
    QThread* m_dealerThread = nullptr;
    ConnectionDealer* m_dealer = nullptr;
};

} // namespace halvio::backend
