#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A blocking HTTP/1.1 keep-alive client on a plain socket, so that the bench's own side of a
// request costs little next to the server's. Loopback only; one thread per client.
class BenchHttpClient {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    BenchHttpClient(quint16 port, Headers headers);
    ~BenchHttpClient();
    BenchHttpClient(const BenchHttpClient&) = delete;
    BenchHttpClient& operator=(const BenchHttpClient&) = delete;

    // GET `target`; the status, or 0 when the connection failed (it reconnects next time).
    int get(const QByteArray& target);

private:
    bool connectSocket();
    void closeSocket();

    quint16 m_port;
    QByteArray m_headers; // "Name: value\r\n" lines sent with every request
    int m_fd = -1;
    QByteArray m_buffer;
};
