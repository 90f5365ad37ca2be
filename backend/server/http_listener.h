#pragma once

#include "backend/server/http_limits.h"

#include <QtGlobal>

#include <memory>
#include <vector>

class QThread;

namespace halvio::backend {

class HttpAcceptor;
class Server;

// Serves HTTP on several threads, each with its own event loop and its own listening socket
// on the same loopback port; the kernel spreads new connections over them.
class HttpListener {
public:
    HttpListener(Server* server, const HttpLimits& limits, int threads);
    ~HttpListener();

    // Binds 127.0.0.1:port (0 picks a free port) on every thread; the port, or 0.
    quint16 listen(quint16 port);
    // Closes the listening sockets and every connection, then joins the threads.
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
};

} // namespace halvio::backend
