/*
 * Sends GET requests over one kept-open loopback socket and reads each answer to its end. get
 * connects when no socket is open, sends the request, then gathers bytes in m_buffer until head
 * and body are whole. A failed send or receive closes the socket and gives 0, so the next get
 * starts on a new connection.
 */
#include "bench/backend/bench_http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

BenchHttpClient::BenchHttpClient(quint16 port, Headers headers)
    : m_port(port) {
    for (const auto& [name, value] : headers)
        m_headers += name + ": " + value + "\r\n";
}

BenchHttpClient::~BenchHttpClient() {
    closeSocket();
}

bool BenchHttpClient::connectSocket() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // Without this a small request could wait in the kernel to be merged with later data.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        closeSocket();
        return false;
    }
    // Bytes left from an earlier connection would be taken for the start of the next answer.
    m_buffer.clear();
    return true;
}

void BenchHttpClient::closeSocket() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int BenchHttpClient::get(const QByteArray& target) {
    if (m_fd < 0 && !connectSocket())
        return 0;
    const QByteArray request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + m_headers + "\r\n";
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(m_fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0 && errno != EINTR) {
            closeSocket();
            return 0;
        }
        sent += n > 0 ? n : 0;
    }
    // Head, then a Content-Length body (the server always sends one).
    char chunk[16384];
    qsizetype headEnd = -1;
    qint64 length = -1;
    for (;;) {
        if (headEnd < 0) {
            headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QByteArray head = m_buffer.left(headEnd).toLower();
                const qsizetype at = head.indexOf("\r\ncontent-length:");
                // The match is 17 characters long, line break and colon included, so the number
                // starts right after it.
                length = at < 0 ? 0
                                : head.mid(at + 17, head.indexOf('\r', at + 2) - at - 17)
                                      .trimmed()
                                      .toLongLong();
            }
        }
        // With headEnd 100 and a 20-byte body this waits for 124 bytes, the blank line's 4
        // included.
        if (headEnd >= 0 && m_buffer.size() >= headEnd + 4 + length) {
            // In "HTTP/1.1 200" the status starts at offset 9.
            const int status = m_buffer.mid(9, 3).toInt();
            m_buffer.remove(0, headEnd + 4 + length);
            return status;
        }
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            closeSocket();
            return 0;
        }
        m_buffer.append(chunk, n);
    }
}
