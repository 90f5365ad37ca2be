#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpSocket>

#include <memory>

namespace halvio::test {

// A blocking HTTP/1.1 client over one keep-alive connection, able to send bytes that a
// well-behaved client library would refuse (raw targets, odd headers). Every wait is bounded.
class RawHttp {
public:
    struct Response {
        int status = 0;                        // 0: no answer (connection failed or timed out)
        QByteArray reason;                     // the status line's phrase
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QJsonValue json() const;
        QByteArray header(const QByteArray& name) const { return headers.value(name); }
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    RawHttp(QString host, quint16 port, int timeoutMs = 15000);
    ~RawHttp();

    Response request(const QByteArray& method, const QByteArray& target,
                     const Headers& headers = {}, const QByteArray& body = {});

    // Form-style encoding of a readable query ("a=b c&d=e") into a target's query string.
    static QByteArray encodeQuery(const QString& query);

private:
    bool ensureConnected();
    bool readResponse(Response* r, bool head);

    QString m_host;
    quint16 m_port;
    int m_timeoutMs;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

} // namespace halvio::test
