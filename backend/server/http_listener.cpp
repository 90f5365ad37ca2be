#include "backend/server/http_listener.h"

#include "backend/server/http_acceptor.h"

#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvio::backend {

namespace {

// A listening TCP socket on 127.0.0.1 that other sockets of this process may share.
int sharedListeningSocket(quint16 port, quint16* bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 1024) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *bound = ntohs(addr.sin_port);
    return fd;
}

} // namespace

HttpListener::HttpListener(Server* server, const HttpLimits& limits, int threads)
    : m_server(server)
    , m_limits(limits)
    , m_threads(qMax(1, threads)) {}

HttpListener::~HttpListener() {
    stop();
}

quint16 HttpListener::listen(quint16 port) {
    quint16 chosen = port;
    std::vector<int> fds;
    for (int i = 0; i < m_threads; ++i) {
        quint16 bound = 0;
        const int fd = sharedListeningSocket(chosen, &bound);
        if (fd < 0) {
            for (int f : fds)
                ::close(f);
            return 0;
        }
        chosen = bound; // the others join the port the first one got
        fds.push_back(fd);
    }
    for (int i = 0; i < m_threads; ++i) {
        Loop loop;
        loop.thread = new QThread;
        loop.thread->setObjectName(QStringLiteral("http-%1").arg(i));
        loop.acceptor = new HttpAcceptor(m_server, m_limits, i);
        loop.acceptor->moveToThread(loop.thread);
        loop.thread->start();
        bool ok = false;
        const int fd = fds[size_t(i)];
        QMetaObject::invokeMethod(
            loop.acceptor, [a = loop.acceptor, fd] { return a->setSocketDescriptor(fd); },
            Qt::BlockingQueuedConnection, &ok);
        m_loops.push_back(loop);
        if (!ok) {
            for (size_t k = size_t(i) + 1; k < fds.size(); ++k)
                ::close(fds[k]);
            stop();
            return 0;
        }
    }
    return chosen;
}

void HttpListener::stop() {
    for (Loop& loop : m_loops) {
        // The acceptor and its connections are deleted on their own thread.
        QMetaObject::invokeMethod(
            loop.acceptor, [a = loop.acceptor] { delete a; }, Qt::BlockingQueuedConnection);
        loop.thread->quit();
        loop.thread->wait();
        delete loop.thread;
    }
    m_loops.clear();
}

} // namespace halvio::backend
