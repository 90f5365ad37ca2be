#include "backend/server/server.h"

#include "backend/server/service.h"
#include "backend/server/worker.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QTcpServer>

#include <exception>

Q_LOGGING_CATEGORY(lcBackend, "halvio.backend")

namespace halvio::backend {

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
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

QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

bool prefixMatches(const QString& path, const QString& prefix) {
    return path.startsWith(prefix) &&
           (path.size() == prefix.size() || prefix.endsWith(QLatin1Char('/')) ||
            path.at(prefix.size()) == QLatin1Char('/'));
}

HttpResponse shaped(Server::ErrorShape shape, int status, const QString& code,
                    const QString& message) {
    switch (shape) {
    case Server::ErrorShape::Rest:
        return HttpResponse::restError(status, code, message);
    case Server::ErrorShape::Auth:
        return HttpResponse::authError(status, code, message);
    case Server::ErrorShape::Storage:
        return HttpResponse::storageError(status, QStringLiteral("Unauthorized"), message);
    case Server::ErrorShape::Message:
        return HttpResponse::messageError(status, message);
    }
    return HttpResponse::messageError(status, message);
}

} // namespace

void Responder::send(HttpResponse response) const {
    Server* server = m_server.data();
    if (!server)
        return;
    QPointer<QTcpSocket> socket = m_socket;
    const quint64 seq = m_seq;
    const bool head = m_head;
    QMetaObject::invokeMethod(
        server,
        [server, socket, seq, head, r = std::move(response)] {
            if (socket)
                server->deliver(socket.data(), seq, r, head);
        },
        Qt::QueuedConnection);
}

Server::Server(Settings settings, QByteArray userConnInfo, QByteArray adminConnInfo, int workers,
               QObject* parent)
    : QAbstractHttpServer(parent)
    , m_settings(std::move(settings))
    , m_jwt(m_settings.jwtSecret)
    , m_userConnInfo(std::move(userConnInfo))
    , m_adminConnInfo(std::move(adminConnInfo))
    , m_pool(std::make_unique<WorkerPool>(this, workers, m_userConnInfo, m_adminConnInfo)) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &Server::onWebSocket);
    addLocalRoute(
        QStringLiteral("/health"),
        [](const HttpRequest&, const RequestContext&, Responder r) {
            r.send(HttpResponse::json(
                200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}}));
        },
        RouteOptions{
            .requireApiKey = false, .rejectBadToken = false, .shape = ErrorShape::Message});
}

Server::~Server() {
    shutdown();
}

void Server::shutdown() {
    // Drain the jobs first: their handlers may point into the services.
    m_pool->stop();
    stopServices();
}

quint16 Server::listenLocal(quint16 port) {
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port;
}

QString Server::publicUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void Server::addRoute(const QString& prefix, WorkerHandler handler, RouteOptions options) {
    m_routes.push_back({prefix, std::move(handler), {}, options});
}

void Server::addLocalRoute(const QString& prefix, LocalHandler handler, RouteOptions options) {
    m_routes.push_back({prefix, {}, std::move(handler), options});
}

void Server::addWebSocketRoute(const QString& prefix, WebSocketHandler handler) {
    m_wsRoutes.emplace_back(prefix, std::move(handler));
}

const Server::Route* Server::findRoute(const QString& path) const {
    const Route* best = nullptr;
    for (const auto& r : m_routes)
        if (prefixMatches(path, r.prefix) && (!best || r.prefix.size() > best->prefix.size()))
            best = &r;
    return best;
}

RequestContext Server::resolve(const QByteArray& apiKey, const QByteArray& authorization) const {
    RequestContext ctx;
    QJsonObject keyClaims;
    if (apiKey.isEmpty()) {
        ctx.key = RequestContext::Key::None;
    } else if (apiKey == m_settings.anonKey) {
        ctx.key = RequestContext::Key::Anon;
    } else if (apiKey == m_settings.serviceKey) {
        ctx.key = RequestContext::Key::Service;
    } else if (auto c = m_jwt.verify(apiKey)) {
        // Another key signed with our secret (e.g. re-issued): its role decides.
        const QString role = c->value(QLatin1String("role")).toString();
        ctx.key = role == QLatin1String("service_role") ? RequestContext::Key::Service
                  : role == QLatin1String("anon")       ? RequestContext::Key::Anon
                                                        : RequestContext::Key::Invalid;
    } else {
        ctx.key = RequestContext::Key::Invalid;
    }
    if (ctx.key == RequestContext::Key::Service) {
        ctx.role = QStringLiteral("service_role");
        keyClaims = {{QStringLiteral("role"), ctx.role}};
    } else {
        ctx.role = QStringLiteral("anon");
        keyClaims = {{QStringLiteral("role"), ctx.role}};
    }
    ctx.claims = keyClaims;

    QByteArray bearer;
    const QByteArray auth = authorization.trimmed();
    if (auth.size() > 7 && auth.first(7).toLower() == "bearer ")
        bearer = auth.mid(7).trimmed();
    else if (!auth.isEmpty())
        ctx.token = RequestContext::Token::Invalid;
    ctx.bearer = bearer;
    if (!bearer.isEmpty() && bearer != apiKey) {
        Jwt::Error err = Jwt::Error::None;
        if (auto c = m_jwt.verify(bearer, &err)) {
            const QString role = c->value(QLatin1String("role")).toString();
            if (role == QLatin1String("anon") || role == QLatin1String("authenticated") ||
                role == QLatin1String("service_role")) {
                ctx.token = RequestContext::Token::Valid;
                ctx.role = role;
                ctx.claims = *c;
                if (role == QLatin1String("authenticated"))
                    ctx.userId = c->value(QLatin1String("sub")).toString();
            } else {
                ctx.token = RequestContext::Token::BadRole;
            }
        } else {
            ctx.token = err == Jwt::Error::Expired ? RequestContext::Token::Expired
                                                   : RequestContext::Token::Invalid;
        }
    }
    ctx.claimsJson = QJsonDocument(ctx.claims).toJson(QJsonDocument::Compact);
    return ctx;
}

HttpResponse Server::rejection(const RequestContext& ctx, const RouteOptions& options) const {
    const bool auth = options.shape == ErrorShape::Auth;
    if (options.requireApiKey && ctx.key == RequestContext::Key::None)
        return shaped(options.shape, 401, auth ? QStringLiteral("no_api_key") : QString(),
                      QStringLiteral("No API key found in request"));
    if (options.requireApiKey && ctx.key == RequestContext::Key::Invalid)
        return shaped(options.shape, 401, auth ? QStringLiteral("bad_api_key") : QString(),
                      QStringLiteral("Invalid API key"));
    if (!options.rejectBadToken)
        return HttpResponse::empty(0);
    using T = RequestContext::Token;
    if (ctx.token == T::Invalid || ctx.token == T::Expired || ctx.token == T::BadRole) {
        const bool expired = ctx.token == T::Expired;
        const QString message = expired ? QStringLiteral("JWT expired")
                                : ctx.token == T::BadRole
                                    ? QStringLiteral("JWT claims invalid")
                                    : QStringLiteral("JWT could not be decoded");
        HttpResponse r =
            shaped(options.shape, 401,
                   auth ? QStringLiteral("bad_jwt")
                        : (expired || ctx.token == T::BadRole ? QStringLiteral("PGRST303")
                                                              : QStringLiteral("PGRST301")),
                   message);
        r.header("WWW-Authenticate",
                 "Bearer error=\"invalid_token\", error_description=\"" + message.toUtf8() + '"');
        return r;
    }
    return HttpResponse::empty(0);
}

bool Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Qt hands WebSocket upgrades to handleRequest too and performs the upgrade afterwards:
    // answer nothing here, onWebSocket() routes the socket.
    if (request.value(QByteArrayLiteral("upgrade"))
            .compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) == 0)
        return true;
    HttpRequest req;
    req.method = methodName(request.method());
    const QUrl url = request.url();
    req.path = url.path();
    req.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
    req.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    req.params = HttpRequest::parseQuery(req.rawQuery);
    for (const auto& h : request.headers()) {
        const QByteArray name = h.first.toLower();
        auto it = req.headers.find(name);
        if (it == req.headers.end())
            req.headers.insert(name, h.second);
        else
            it.value() += ", " + h.second;
    }
    req.body = request.body();
    req.peer = request.remoteAddress();

    auto stateIt = m_sockets.find(socket);
    if (stateIt == m_sockets.end()) {
        stateIt = m_sockets.insert(socket, SocketState{});
        connect(socket, &QObject::destroyed, this, [this, socket] { m_sockets.remove(socket); });
    }
    SocketState& state = stateIt.value();
    const quint64 seq = state.nextSeq++;
    if (req.header("connection").toLower().contains("close"))
        state.closeAfter = true;
    const bool head = req.method == "HEAD";

    const Route* route = findRoute(req.path);
    if (!route) {
        deliver(socket, seq, HttpResponse::messageError(404, QStringLiteral("no route matched")),
                head);
        return true;
    }
    QByteArray apiKey = req.header("apikey");
    RequestContext ctx = resolve(apiKey, req.header("authorization"));
    HttpResponse rejected = rejection(ctx, route->options);
    if (rejected.status != 0) {
        deliver(socket, seq, rejected, head);
        return true;
    }

    Responder responder;
    responder.m_server = this;
    responder.m_socket = socket;
    responder.m_seq = seq;
    responder.m_head = head;
    if (route->local) {
        try {
            route->local(req, ctx, responder);
        } catch (const std::exception& e) {
            qCWarning(lcBackend) << "handler failed for" << req.path << e.what();
            responder.send(HttpResponse::messageError(500, QStringLiteral("internal error")));
        }
        return true;
    }
    WorkerHandler handler = route->worker;
    m_pool->submit([handler, req = std::move(req), ctx = std::move(ctx), responder](Worker& w) {
        HttpResponse r;
        try {
            r = handler(req, ctx, w);
        } catch (const std::exception& e) {
            qCWarning(lcBackend) << "handler failed for" << req.path << e.what();
            r = HttpResponse::messageError(500, QStringLiteral("internal error"));
        }
        responder.send(std::move(r));
    });
    return true;
}

void Server::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    socket->disconnectFromHost();
}

void Server::deliver(QTcpSocket* socket, quint64 seq, const HttpResponse& response, bool head) {
    auto it = m_sockets.find(socket);
    if (it == m_sockets.end())
        return;
    QByteArray out;
    out.reserve(response.body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
           "\r\n";
    for (const auto& h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    if (response.status != 204 && response.status >= 200)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (it->closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!head && response.status != 204)
        out += response.body;

    SocketState& state = it.value();
    state.ready.emplace(seq, std::move(out));
    while (!state.ready.empty() && state.ready.begin()->first == state.nextWrite) {
        socket->write(state.ready.begin()->second);
        state.ready.erase(state.ready.begin());
        ++state.nextWrite;
    }
    if (state.closeAfter && state.nextWrite == state.nextSeq)
        socket->disconnectFromHost();
}

void Server::onWebSocket() {
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> ws = nextPendingWebSocketConnection();
        if (!ws)
            continue;
        const QString path = ws->requestUrl().path();
        const WebSocketHandler* best = nullptr;
        qsizetype bestLen = -1;
        for (const auto& [prefix, handler] : m_wsRoutes)
            if (prefixMatches(path, prefix) && prefix.size() > bestLen) {
                best = &handler;
                bestLen = prefix.size();
            }
        if (!best) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated,
                      QStringLiteral("no such endpoint"));
            ws.release()->deleteLater();
            continue;
        }
        (*best)(std::move(ws));
    }
}

void Server::startServices() {
    for (const auto& factory : Service::registry())
        m_services.push_back(factory());
    for (auto& s : m_services)
        s->registerRoutes(*this);
    for (auto& s : m_services)
        s->start(*this);
}

void Server::stopServices() {
    for (auto& s : m_services)
        s->stop();
    m_services.clear();
}

} // namespace halvio::backend
