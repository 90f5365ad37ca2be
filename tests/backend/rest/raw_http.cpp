/*
 * Builds HTTP/1.1 requests by hand, sends them on one blocking socket and parses the answers.
 * request() has ensureConnected() reuse or open the socket, writes head and body together, then
 * lets readResponse() take one answer out of m_buffer. Bytes read past that answer stay in the
 * buffer for the next one. A socket that failed or was told to close is dropped, and the next
 * request opens a new one.
 */
#include "tests/backend/rest/raw_http.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace halvio::test {

QJsonValue RawHttp::Response::json() const {
    // Wrap, so bare scalars parse too.
    const QJsonDocument d = QJsonDocument::fromJson("[" + body + "]");
    // "[]" parses to an empty array, so an empty body gives Undefined, while a body of null gives
    // a JSON null.
    return d.isArray() && !d.array().isEmpty() ? d.array().at(0)
                                               : QJsonValue(QJsonValue::Undefined);
}

RawHttp::RawHttp(QString host, quint16 port, int timeoutMs)
    : m_host(std::move(host))
    , m_port(port)
    , m_timeoutMs(timeoutMs) {}

RawHttp::~RawHttp() = default;

QByteArray RawHttp::encodeQuery(const QString& query) {
    QByteArray out;
    for (const QString& part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        if (!out.isEmpty())
            out += '&';
        // The first '=' splits name from value and later ones are encoded: "a=b c=d" becomes
        // "a=b%20c%3Dd".
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString k = eq < 0 ? part : part.left(eq);
        out += QUrl::toPercentEncoding(k, "*-._");
        if (eq >= 0)
            out += '=' + QUrl::toPercentEncoding(part.mid(eq + 1), "*-._");
    }
    return out;
}

bool RawHttp::ensureConnected() {
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    m_socket = std::make_unique<QTcpSocket>();
    // Leftovers of the old connection would be read as the start of the next answer.
    m_buffer.clear();
    m_socket->connectToHost(m_host, m_port);
    return m_socket->waitForConnected(m_timeoutMs);
}

bool RawHttp::readResponse(Response* r, bool head) {
    // One deadline spans the whole answer, so a server trickling bytes cannot extend it.
    QDeadlineTimer deadline(m_timeoutMs);
    auto fill = [&]() {
        if (deadline.hasExpired())
            return false;
        if (m_socket->bytesAvailable() == 0 &&
            !m_socket->waitForReadyRead(int(deadline.remainingTime())))
            return false;
        m_buffer += m_socket->readAll();
        return true;
    };
    qsizetype end;
    while ((end = m_buffer.indexOf("\r\n\r\n")) < 0)
        if (!fill())
            return false;
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    m_buffer.remove(0, end + 4);
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    r->status = status.value(1).toInt();
    r->reason = status.mid(2).join(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r->headers.insert(lines[i].left(colon).trimmed().toLower(),
                              lines[i].mid(colon + 1).trimmed());
    }
    // An answer to HEAD may state the length of a body it does not carry; waiting for that body
    // would run into the deadline.
    const qint64 length = head ? 0 : r->headers.value("content-length", "0").toLongLong();
    while (m_buffer.size() < length)
        if (!fill())
            return false;
    r->body = m_buffer.left(length);
    m_buffer.remove(0, length);
    if (r->headers.value("connection").toLower() == "close")
        m_socket.reset();
    return true;
}

RawHttp::Response RawHttp::request(const QByteArray& method, const QByteArray& target,
                                   const Headers& headers, const QByteArray& body) {
    Response r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureConnected())
            return r;
        QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: " + m_host.toUtf8() + "\r\n";
        for (const auto& [k, v] : headers)
            out += k + ": " + v + "\r\n";
        // A POST or PATCH without a body still states a length of 0, which tells the server where
        // the request ends.
        if (!body.isEmpty() || (method != "GET" && method != "HEAD"))
            out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += "\r\n" + body;
        m_socket->write(out);
        if (!m_socket->waitForBytesWritten(m_timeoutMs)) {
            m_socket.reset();
            continue;
        }
        r = Response{};
        if (readResponse(&r, method == "HEAD"))
            return r;
        // A keep-alive connection closed by the server between requests: retry once.
        const bool nothing = r.status == 0;
        // After a partial answer the rest could still arrive and be taken for the next one, so the
        // socket goes in both cases.
        m_socket.reset();
        if (!nothing)
            return r;
    }
    return r;
}

} // namespace halvio::test
