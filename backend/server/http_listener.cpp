/*
 * Opens a loopback TCP socket and spreads its connections over several event-loop threads.
 * listen() binds the socket, starts one thread per acceptor and last a dealer thread that takes
 * over the descriptor, so the acceptor threads are started before a connection can be accepted.
 * stop() first removes the dealer, then each acceptor. Both kinds of object are deleted by a
 * blocking call on the thread they live in, so calling stop() from one of those threads would
 * deadlock.
 */
#include "backend/server/http_listener.h"

#include "backend/server/connection_dealer.h"
#include "backend/server/http_acceptor.h"

#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvio::backend {

namespace {

// A listening TCP socket on 127.0.0.1.
int listeningSocket(quint16 port, quint16* bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 1024) != 0) {
        ::close(fd);
        return -1;
    }
    // With port 0 the kernel chooses the port at bind, so the real number has to be read back from
    // the socket.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *bound = ntohs(addr.sin_port);
    return fd;
}

} // namespace

// A thread count of 0 or less becomes 1, so listen() has at least one acceptor to give the dealer.
HttpListener::HttpListener(Server* server, const HttpLimits& limits, int threads)
    : m_server(server)
    , m_limits(limits)
    , m_threads(qMax(1, threads)) {}

HttpListener::~HttpListener() {
    stop();
}

quint16 HttpListener::listen(quint16 port) {
    quint16 chosen = 0;
    const int fd = listeningSocket(port, &chosen);
    if (fd < 0)
        return 0;
    std::vector<HttpAcceptor*> acceptors;
    for (int i = 0; i < m_threads; ++i) {
        Loop loop;
        loop.thread = new QThread;
        loop.thread->setObjectName(QStringLiteral("http-%1").arg(i));
        loop.acceptor = new HttpAcceptor(m_server, m_limits, i);
        loop.acceptor->moveToThread(loop.thread);
        loop.thread->start();
        m_loops.push_back(loop);
        acceptors.push_back(loop.acceptor);
    }
    m_dealerThread = new QThread;
    m_dealerThread->setObjectName(QStringLiteral("http-accept"));
    m_dealer = new ConnectionDealer(std::move(acceptors));
    m_dealer->moveToThread(m_dealerThread);
    m_dealerThread->start();
    // Qt's socket notifiers belong to the thread that creates them, so the dealer takes the
    // descriptor on its own thread. The blocking call fills ok before it is tested.
    bool ok = false;
    QMetaObject::invokeMethod(
        m_dealer, [d = m_dealer, fd] { return d->setSocketDescriptor(fd); },
        Qt::BlockingQueuedConnection, &ok);
    if (!ok) {
        ::close(fd);
        // The threads are already running here, so a refused descriptor needs the full teardown.
        stop();
        return 0;
    }
    return chosen;
}

void HttpListener::stop() {
    // No connection is handed out once the threads start going.
    if (m_dealer) {
        QMetaObject::invokeMethod(
            m_dealer, [d = m_dealer] { delete d; }, Qt::BlockingQueuedConnection);
        m_dealer = nullptr;
    }
    if (m_dealerThread) {
        // wait() has to return before the delete: destroying a QThread that still runs aborts the
        // process.
        m_dealerThread->quit();
        m_dealerThread->wait();
        delete m_dealerThread;
        m_dealerThread = nullptr;
    }
    for (Loop& loop : m_loops) {
        // The acceptor and its connections are deleted on their own thread.
        QMetaObject::invokeMethod(
            loop.acceptor, [a = loop.acceptor] { delete a; }, Qt::BlockingQueuedConnection);
        loop.thread->quit();
        loop.thread->wait();
        delete loop.thread;
    }
    // Empty loops and null pointers make a second stop() do nothing, as when the destructor
    // follows an explicit call.
    m_loops.clear();
}

} // namespace halvio::backend
