#include "backend/server/http_connection.h"

#include "backend/server/server.h"
#include "backend/server/websocket_outbox.h"
#include "backend/server/websocket_session.h"

#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>

#include <cstring>
#include <optional>

#include <cerrno>
#include <sys/socket.h>

namespace halvio::backend {

namespace {

constexpr int kLingerMs = 3000;
constexpr qint64 kSpoolBytes = 1024 * 1024;
constexpr qint64 kReadPieceBytes = 256 * 1024;
constexpr qint64 kApartBodyBytes = 64 * 1024;

const QByteArray kHttpMethods[] = {"GET",    "HEAD",    "POST",  "PUT",    "PATCH",
                                   "DELETE", "OPTIONS", "TRACE", "CONNECT"};

bool knownMethod(const QByteArray& m) {
    for (const QByteArray& k : kHttpMethods)
        if (m == k)
            return true;
    return false;
}

bool isToken(QByteArrayView s) {
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c <= ' ' || c >= 127 || c == ':')
            return false;
    return true;
}

// A target of unreserved characters, delimiters, '/' and '?' only: no percent-encoding to read,
// no fragment, nothing a URL parser would change.
bool plainTarget(const QByteArray& target) {
    for (char c : target) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') ||
                           (c != '\0' && std::strchr("-._~!$&'()*+,;=:@/?", c));
        if (!plain)
            return false;
    }
    return true;
}

// A non-negative decimal without sign or spaces.
std::optional<qint64> decimal(const QByteArray& s) {
    if (s.isEmpty() || s.size() > 18)
        return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9')
            return std::nullopt;
    return s.toLongLong();
}

} // namespace

HttpConnection::HttpConnection(qintptr descriptor, Server* server, const HttpLimits& limits,
                               std::shared_ptr<WebSocketOutbox> outbox, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_counters(server->counters())
    , m_limits(limits)
    , m_socket(new QTcpSocket(this))
    , m_outbox(std::move(outbox)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    if (!m_socket->setSocketDescriptor(descriptor)) {
        deleteLater();
        return;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Read in bounded pieces: a large upload passes through to its spool file a piece at a
    // time instead of gathering in the socket's buffer first.
    m_socket->setReadBufferSize(kReadPieceBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

HttpConnection::~HttpConnection() {
    // Answers held back behind an earlier one that never came: nobody reads them now.
    for (const auto& entry : m_ready)
        m_counters->cancelled(entry.second.label);
}

bool HttpConnection::isOpen() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void HttpConnection::onReadyRead() {
    if (m_state == State::WebSocket)
        return;
    if (m_state == State::Closing) {
        m_socket->readAll(); // discarded: the connection is being closed
        return;
    }
    // Exactly what arrived: readAll() first sizes its array by the socket's whole read buffer,
    // a large allocation and free for every request of a few hundred bytes.
    if (const qint64 available = m_socket->bytesAvailable(); available > 0) {
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + available);
        const qint64 got = m_socket->read(m_buffer.data() + had, available);
        m_buffer.resize(had + qMax<qint64>(got, 0));
    }
    process();
}

void HttpConnection::process() {
    while (true) {
        bool progressed = false;
        switch (m_state) {
        case State::Head:
            progressed = readHead();
            break;
        case State::Body:
            progressed = readBody();
            break;
        case State::Chunked:
            progressed = readChunks();
            break;
        case State::Closing:
        case State::WebSocket:
            return;
        }
        if (!progressed)
            return;
    }
}

void HttpConnection::armTimer(int ms) {
    if (ms > 0)
        m_timer.start(ms);
}

bool HttpConnection::readHead() {
    // Blank lines between requests are allowed.
    while (m_buffer.startsWith("\r\n"))
        m_buffer.remove(0, 2);
    if (m_buffer.isEmpty()) {
        m_timer.stop();
        return false;
    }
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > m_limits.maxHeadBytes) {
            refuse(HttpResponse::messageError(431, QStringLiteral("Request headers too large")));
            return false;
        }
        // The head's clock runs from its first byte and is not restarted by more bytes.
        if (!m_timer.isActive())
            armTimer(m_limits.headTimeoutMs);
        return false;
    }
    if (end > m_limits.maxHeadBytes) {
        refuse(HttpResponse::messageError(431, QStringLiteral("Request headers too large")));
        return false;
    }
    m_timer.stop();
    // Lines are read in place: copying each line and its parts cost more than parsing them.
    const QByteArrayView head(m_buffer.constData(), end);
    const qsizetype firstEnd = head.indexOf('\n');
    const QList<QByteArray> requestLine =
        (firstEnd < 0 ? head : head.first(firstEnd)).toByteArray().trimmed().split(' ');
    auto bad = [this](const QString& why) {
        refuse(HttpResponse::messageError(400, why));
        return false;
    };
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1."))
        return bad(QStringLiteral("Malformed request line"));
    HttpRequest req;
    req.method = requestLine.at(0);
    if (!knownMethod(req.method)) {
        refuse(HttpResponse::messageError(501, QStringLiteral("Unknown method")));
        return false;
    }
    const QByteArray target = requestLine.at(1);
    if (!target.startsWith('/'))
        return bad(QStringLiteral("Malformed request target"));
    const bool http10 = requestLine.at(2) == "HTTP/1.0";
    const QByteArrayView headerLines = firstEnd < 0 ? QByteArrayView() : head.sliced(firstEnd);
    if (!m_lastHeaderLines.isNull() && headerLines == QByteArrayView(m_lastHeaderLines))
        req.headers = m_lastHeaders;
    for (qsizetype from = req.headers.isEmpty() ? firstEnd : -1; from >= 0;) {
        const qsizetype next = head.indexOf('\n', from + 1);
        QByteArrayView line = head.sliced(from + 1, (next < 0 ? end : next) - from - 1);
        from = next;
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.first(colon)))
            return bad(QStringLiteral("Malformed header"));
        const QByteArray name = line.first(colon).toByteArray().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
        auto it = req.headers.find(name);
        if (it == req.headers.end())
            req.headers.insert(name, value);
        else
            it.value() += ", " + value;
        if (from < 0) {
            m_lastHeaderLines = headerLines.toByteArray();
            m_lastHeaders = req.headers;
        }
    }
    if (plainTarget(target)) {
        // Nothing to decode or re-encode: the parts are the target's own bytes.
        const qsizetype mark = target.indexOf('?');
        req.rawPath = mark < 0 ? target : target.first(mark);
        req.rawQuery = mark < 0 ? QByteArray() : target.mid(mark + 1);
        req.path = QString::fromLatin1(req.rawPath);
    } else {
        // Anchored to an authority, so a target such as "//x" stays a path.
        const QUrl url = QUrl::fromEncoded("http://localhost" + target);
        if (!url.isValid())
            return bad(QStringLiteral("Malformed request target"));
        req.path = url.path();
        req.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
        req.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    }
    req.params = HttpRequest::parseQuery(req.rawQuery);
    req.peer = m_socket->peerAddress();
    m_buffer.remove(0, end + 4);

    const QByteArray connection = req.header("connection").toLower();
    m_keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");

    if (req.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 &&
        req.method == "GET" && m_server->hasWebSocketRoute(req.path)) {
        if (m_nextWrite != m_nextSeq)
            return bad(QStringLiteral("Upgrade while answers are pending"));
        // The session answers the handshake and carries the connection from here, on this
        // thread: frames go to and from the socket without another hop.
        m_webSocket = std::make_unique<WebSocketSession>(m_socket, m_server, m_outbox,
                                                         [this] { closeGracefully(); });
        m_state = State::WebSocket;
        const QByteArray rest = std::exchange(m_buffer, QByteArray());
        m_webSocket->start(req, http10, rest);
        return false;
    }

    m_bodyLimit = m_server->bodyLimit(req.path, m_limits);
    const QByteArray te = req.header("transfer-encoding").toLower();
    const QByteArray cl = req.header("content-length");
    m_request = std::move(req);
    if (!te.isEmpty()) {
        // Both framings at once is how requests are smuggled past proxies.
        if (te != "chunked" || !cl.isEmpty())
            return bad(QStringLiteral("Unsupported transfer encoding"));
        m_state = State::Chunked;
        m_chunkLeft = -1;
    } else if (!cl.isEmpty()) {
        const auto n = decimal(cl);
        if (!n)
            return bad(QStringLiteral("Malformed Content-Length"));
        if (*n > m_bodyLimit) {
            refuse(m_server->tooLarge(m_request.path));
            return false;
        }
        m_remaining = *n;
        m_state = State::Body;
    } else {
        m_remaining = 0;
        m_state = State::Body;
    }
    if (m_state != State::Body || m_remaining > 0) {
        if (m_request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        armTimer(m_limits.bodyIdleTimeoutMs);
    }
    return true;
}

bool HttpConnection::readBody() {
    if (m_buffer.size() < m_remaining) {
        armTimer(m_limits.bodyIdleTimeoutMs); // idle time: restarted by every read
        // Keep the partial body in the request, so the buffer holds one copy only.
        m_remaining -= m_buffer.size();
        appendBody(m_buffer);
        m_buffer.clear();
        return false;
    }
    appendBody(m_buffer.left(m_remaining));
    m_buffer.remove(0, m_remaining);
    m_remaining = 0;
    dispatch();
    return m_state == State::Head;
}

bool HttpConnection::readChunks() {
    // m_chunkLeft: -1 at a size line, -2 in the trailers, > 0 data to come, 0 the CRLF after it.
    while (true) {
        if (m_chunkLeft < 0) {
            const qsizetype eol = m_buffer.indexOf("\r\n");
            if (eol < 0) {
                if (m_buffer.size() > 4096) {
                    refuse(HttpResponse::messageError(400, QStringLiteral("Malformed chunk")));
                    return false;
                }
                armTimer(m_limits.bodyIdleTimeoutMs);
                return false;
            }
            const QByteArray line = m_buffer.left(eol);
            m_buffer.remove(0, eol + 2);
            if (m_chunkLeft == -2) {
                if (line.isEmpty()) {
                    dispatch();
                    return m_state == State::Head;
                }
                continue; // a trailer, ignored
            }
            QByteArray sizeText = line;
            if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
                sizeText.truncate(semi);
            sizeText = sizeText.trimmed();
            bool ok = !sizeText.isEmpty() && sizeText.size() <= 15;
            const qint64 size = ok ? sizeText.toLongLong(&ok, 16) : 0;
            if (!ok || size < 0) {
                refuse(HttpResponse::messageError(400, QStringLiteral("Malformed chunk")));
                return false;
            }
            if (size == 0) {
                m_chunkLeft = -2;
                continue;
            }
            if (m_bodySize + size > m_bodyLimit) {
                refuse(m_server->tooLarge(m_request.path));
                return false;
            }
            m_chunkLeft = size;
            continue;
        }
        if (m_chunkLeft > 0) {
            const qint64 take = qMin<qint64>(m_buffer.size(), m_chunkLeft);
            appendBody(m_buffer.left(take));
            m_buffer.remove(0, take);
            m_chunkLeft -= take;
            if (m_chunkLeft > 0) {
                armTimer(m_limits.bodyIdleTimeoutMs);
                return false;
            }
        }
        if (m_buffer.size() < 2) {
            armTimer(m_limits.bodyIdleTimeoutMs);
            return false;
        }
        if (!m_buffer.startsWith("\r\n")) {
            refuse(HttpResponse::messageError(400, QStringLiteral("Malformed chunk")));
            return false;
        }
        m_buffer.remove(0, 2);
        m_chunkLeft = -1;
    }
}

void HttpConnection::appendBody(const QByteArray& data) {
    m_bodySize += data.size();
    // Large bodies wait on disk until they are complete: a refused or abandoned upload never
    // sits in memory, and an accepted one is read back in one piece of its exact size.
    if (!m_spool && m_request.body.size() + data.size() > kSpoolBytes) {
        auto file = std::make_unique<QTemporaryFile>();
        if (file->open() && file->write(m_request.body) == m_request.body.size()) {
            m_spool = std::move(file);
            m_request.body = QByteArray();
        }
    }
    if (m_spool)
        m_spool->write(data);
    else
        m_request.body += data;
}

void HttpConnection::dispatch() {
    m_timer.stop();
    if (m_spool && m_server->streamsBody(m_request) && m_spool->flush()) {
        // Handed over as a file: the handler reads it in pieces.
        m_spool->setAutoRemove(false);
        m_request.bodyFile = std::shared_ptr<const QString>(new QString(m_spool->fileName()),
                                                            [](const QString* path) {
                                                                QFile::remove(*path);
                                                                delete path;
                                                            });
        m_spool.reset();
    } else if (m_spool) {
        m_spool->seek(0);
        m_request.body = m_spool->readAll();
        m_spool.reset();
    }
    m_bodySize = 0;
    const quint64 seq = m_nextSeq++;
    if (!m_keepAlive)
        m_closeAfter = true;
    HttpRequest req = std::move(m_request);
    m_request = HttpRequest();
    m_state = m_closeAfter ? State::Closing : State::Head;
    m_counters->received();
    m_server->dispatch(this, seq, std::move(req));
}

void HttpConnection::refuse(const HttpResponse& response) {
    m_timer.stop();
    m_closeAfter = true;
    m_state = State::Closing;
    m_buffer.clear();
    m_request = HttpRequest();
    m_spool.reset();
    m_bodySize = 0;
    deliver(m_nextSeq++, response, false);
}

void HttpConnection::onTimeout() {
    if (m_lingering) {
        m_socket->abort();
        deleteLater();
        return;
    }
    if (m_state == State::Head || m_state == State::Body || m_state == State::Chunked)
        refuse(HttpResponse::messageError(408, QStringLiteral("Request timed out")));
}

bool HttpConnection::peerGone() const {
    char c;
    const ssize_t n = ::recv(int(m_socket->socketDescriptor()), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void HttpConnection::deliver(quint64 seq, const HttpResponse& response, bool head,
                             const RequestLabel& label) {
    if (m_state == State::WebSocket || !isOpen()) {
        m_counters->cancelled(label);
        return;
    }
    // A large body goes to the socket as it is (the socket keeps a shared copy): joined to the
    // head it would be copied once more, and a fresh buffer of that size costs its page faults.
    const bool withBody = !head && response.status != 204;
    const bool apart = withBody && response.body.size() >= kApartBodyBytes;
    QByteArray out;
    out.reserve((apart || !withBody ? 0 : response.body.size()) + 256);
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
           (response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason) + "\r\n";
    for (const auto& h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    if (response.status != 204 && response.status >= 200)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (m_closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (withBody && !apart)
        out += response.body;

    m_ready.emplace(seq, Ready{std::move(out), apart ? response.body : QByteArray(), label});
    // Still written when the client has gone (a half-closed client may read it), but counted
    // as cancelled: the handler ran for nobody.
    const bool gone = m_ready.begin()->first == m_nextWrite && peerGone();
    while (!m_ready.empty() && m_ready.begin()->first == m_nextWrite) {
        writeOut(m_ready.begin()->second.bytes);
        if (!m_ready.begin()->second.body.isEmpty())
            writeOut(m_ready.begin()->second.body);
        if (gone)
            m_counters->cancelled(m_ready.begin()->second.label);
        else if (m_ready.begin()->second.label.counted())
            m_counters->answered();
        m_ready.erase(m_ready.begin());
        ++m_nextWrite;
    }
    if (m_closeAfter && m_nextWrite == m_nextSeq)
        closeGracefully();
}

void HttpConnection::writeOut(const QByteArray& bytes) {
    // Straight to the kernel while nothing waits in the socket's buffer: handed to the socket,
    // the bytes would wait for the loop's next pass to report the socket writable.
    qsizetype sent = 0;
    if (m_socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(m_socket->socketDescriptor()), bytes.constData(),
                                 size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent = n;
    }
    if (sent < bytes.size())
        m_socket->write(bytes.constData() + sent, bytes.size() - sent);
}

void HttpConnection::closeGracefully() {
    if (m_lingering)
        return;
    m_lingering = true;
    m_state = State::Closing;
    // Send our side's end, then keep reading (and dropping) what the client still sends for a
    // moment: closing with unread bytes would reset the connection and could lose the answer.
    auto halfClose = [this] {
        if (m_halfClosed || m_socket->bytesToWrite() > 0)
            return;
        m_halfClosed = true;
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        m_timer.start(kLingerMs);
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, halfClose);
    m_socket->flush();
    halfClose();
}

QByteArray HttpConnection::reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace halvio::backend
