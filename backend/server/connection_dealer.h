#pragma once

#include <QTcpServer>

#include <vector>

namespace halvio::backend {

class HttpAcceptor;

// Accepts on the listening socket, on a thread of its own, and hands each new connection to
// the HTTP thread that holds the fewest. The kernel's own spreading over several listening
// sockets (SO_REUSEPORT) hashes the peers' addresses, which left some threads with twice the
// connections of others; and a thread that accepted for the others could not while a long
// call held it.
class ConnectionDealer : public QTcpServer {
    Q_OBJECT
public:
    // At least one.
    explicit ConnectionDealer(std::vector<HttpAcceptor*> acceptors);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    HttpAcceptor* leastLoaded();

    std::vector<HttpAcceptor*> m_acceptors;
    size_t m_next = 0;
};

} // namespace halvio::backend
