/*
 * Gives each accepted socket to the acceptor with the fewest open connections. The choice is made
 * on the dealer's thread, while adopt() is queued to the target's own thread.
 */
#include "backend/server/connection_dealer.h"

#include "backend/server/http_acceptor.h"

#include <memory>

#include <unistd.h>

namespace halvio::backend {

ConnectionDealer::ConnectionDealer(std::vector<HttpAcceptor*> acceptors)
    : m_acceptors(std::move(acceptors)) {
    // leastLoaded() takes indexes modulo the size, so the list must not be empty.
    Q_ASSERT(!m_acceptors.empty());
}

HttpAcceptor* ConnectionDealer::leastLoaded() {
    // Ties go round, so equal threads fill in turn.
    HttpAcceptor* best = nullptr;
    for (size_t k = 0; k < m_acceptors.size(); ++k) {
        HttpAcceptor* a = m_acceptors[(m_next + k) % m_acceptors.size()];
        // Strictly less keeps the first of equals: with counts 3, 1, 1 and m_next 2, index 2 wins.
        if (!best || a->openConnections() < best->openConnections())
            best = a;
    }
    m_next = (m_next + 1) % m_acceptors.size();
    return best;
}

void ConnectionDealer::incomingConnection(qintptr descriptor) {
    // Closed unless the thread makes its connection (it may be stopping).
    struct Pending {
        explicit Pending(qintptr d)
            : fd(d) {}
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        ~Pending() {
            if (!taken)
                ::close(int(fd));
        }
        const qintptr fd;
        bool taken = false;
    };
    HttpAcceptor* target = leastLoaded();
    target->expect();
    auto pending = std::make_shared<Pending>(descriptor);
    QMetaObject::invokeMethod(
        target,
        [target, pending] {
            // Set before adopt(), so ~Pending() leaves the descriptor alone once it is handed
            // over.
            pending->taken = true;
            target->adopt(pending->fd);
        },
        Qt::QueuedConnection);
}

} // namespace halvio::backend
