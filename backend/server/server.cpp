/*
 * Routes HTTP requests and WebSocket peers to the handlers that services register, and turns API
 * keys and bearer tokens into the context those handlers get. dispatch() picks the route, resolves
 * the context, rejects what the route does not admit, then runs the handler on the server's
 * thread, on the connection's own thread or in the worker pool. Routes must be registered before
 * listenLocal(), since they are read without a lock afterwards. Shutdown goes in the opposite
 * direction: listener, pool, services.
 */
#include "backend/server/server.h"

#include "backend/server/deferred_read.h"
#include "backend/server/http_acceptor.h"
#include "backend/server/http_connection.h"
#include "backend/server/http_listener.h"
#include "backend/server/service.h"
#include "backend/server/verified_tokens.h"
#include "backend/server/websocket_peer.h"
#include "backend/server/worker.h"

#include <QJsonDocument>

#include <exception>

Q_LOGGING_CATEGORY(lcBackend, "halvio.backend")

namespace halvio::backend {

namespace {

// Matches whole path segments: "/storage/v1" takes "/storage/v1" and "/storage/v1/object" but not
// "/storage/v10". The size test comes before at(), which would otherwise read past the end when
// both are equal.
bool prefixMatches(const QString& path, const QString& prefix) {
    return path.startsWith(prefix) &&
           (path.size() == prefix.size() || prefix.endsWith(QLatin1Char('/')) ||
            path.at(prefix.size()) == QLatin1Char('/'));
}

// Only the Rest and Auth shapes carry `code`. Storage puts a fixed "Unauthorized" in its place and
// Message has no code, so callers can pass one without looking at the shape.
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

// Hands the answer to the connection's event loop, so a handler may call it from another thread.
// If the loop or the connection is gone by then, the request is counted as cancelled instead.
void Responder::send(HttpResponse response) const {
    QObject* loop = m_loop.data();
    if (!loop) {
        if (m_counters)
            m_counters->cancelled(m_label);
        return;
    }
    // The queued call can outlive this Responder, so it captures copies of the members and not
    // `this`.
    QPointer<HttpConnection> connection = m_connection;
    const quint64 seq = m_seq;
    const bool head = m_head;
    // The connection is only touched on its own thread, where the guard is reliable.
    QMetaObject::invokeMethod(
        loop,
        [connection, seq, head, counters = m_counters, label = m_label, r = std::move(response)] {
            if (connection)
                connection->deliver(seq, r, head, label);
            else if (counters)
                counters->cancelled(label);
        },
        Qt::QueuedConnection);
}

// The parameters are moved from, so later initialisers read the members instead. That ties them to
// declaration order: m_settings has to come before m_jwt, and both connection strings before
// m_pool.
Server::Server(Settings settings, QByteArray userConnInfo, QByteArray adminConnInfo, int workers,
               QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_jwt(m_settings.jwtSecret)
    , m_userConnInfo(std::move(userConnInfo))
    , m_adminConnInfo(std::move(adminConnInfo))
    , m_pool(std::make_unique<WorkerPool>(this, workers, m_userConnInfo, m_adminConnInfo)) {
    m_limits.maxBodyBytes = m_settings.maxBodyBytes;
    m_limits.maxUploadBytes = m_settings.maxUploadBytes;
    m_limits.headTimeoutMs = m_settings.headTimeoutMs;
    m_limits.bodyIdleTimeoutMs = m_settings.bodyIdleTimeoutMs;
    // Answered on the connection's own thread: a probe should not wait on the server thread.
    addRoute(
        QStringLiteral("/health"),
        [](const HttpRequest&, const RequestContext&, Worker&) {
            return HttpResponse::json(
                200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
        },
        RouteOptions{
            .requireApiKey = false, .rejectBadToken = false, .shape = ErrorShape::Message});
    // What became of the requests so far, for the service key only: the counts say nothing
    // secret, but the paths of cancelled requests name other users' rows and files.
    addLocalRoute(
        QStringLiteral("/debug/v1/requests"),
        [counters = m_counters](const HttpRequest& req, const RequestContext& ctx, Responder r) {
            // Both tests are needed: a service key sent along with a user's token resolves to that
            // user's role, and a service_role token sent with the anon key leaves the key at Anon.
            // Each gets 403.
            if (ctx.key != RequestContext::Key::Service ||
                ctx.role != QLatin1String("service_role")) {
                r.send(HttpResponse::messageError(403, QStringLiteral("service key required")));
                return;
            }
            if (req.method != "GET" && req.method != "HEAD") {
                r.send(HttpResponse::messageError(405, QStringLiteral("method not allowed")));
                return;
            }
            r.send(HttpResponse::json(200, counters->snapshot()));
        },
        RouteOptions{.requireApiKey = true, .rejectBadToken = true, .shape = ErrorShape::Message});
}

Server::~Server() {
    shutdown();
}

void Server::shutdown() {
    // No new requests; then drain the jobs: their handlers may point into the services.
    if (m_listener)
        m_listener->stop();
    m_pool->stop();
    stopServices();
    // The destructor runs shutdown() again after an explicit call; the flag keeps the totals to
    // one log entry. They are read after the pool has stopped, so answers from the last jobs had
    // their chance to count.
    if (!m_loggedCounts) {
        m_loggedCounts = true;
        qCInfo(lcBackend, "requests: %llu received, %llu answered, %llu cancelled",
               static_cast<unsigned long long>(m_counters->receivedCount()),
               static_cast<unsigned long long>(m_counters->answeredCount()),
               static_cast<unsigned long long>(m_counters->cancelledCount()));
    }
}

// Creating the listener closes registration: from here on every add…Route() call aborts the
// process. The port kept is the one listen() reports, not the one asked for.
quint16 Server::listenLocal(quint16 port, int httpThreads) {
    m_listener = std::make_unique<HttpListener>(this, m_limits, httpThreads);
    m_port = m_listener->listen(port);
    return m_port;
}

// Parameters and case are dropped before comparing, so "Application/JSON; charset=utf-8" counts as
// JSON and is not streamed. An empty content type is not JSON, so on an object path it streams.
bool Server::streamsBody(const HttpRequest& req) const {
    const QByteArray type = req.header("content-type").split(';').front().trimmed().toLower();
    return prefixMatches(req.path, QStringLiteral("/storage/v1/object")) &&
           type != "application/json";
}

// Covers all of /storage/v1, more than streamsBody() does: a JSON call to storage gets the upload
// limit too.
qint64 Server::bodyLimit(const QString& path, const HttpLimits& limits) const {
    return prefixMatches(path, QStringLiteral("/storage/v1")) ? limits.maxUploadBytes
                                                              : limits.maxBodyBytes;
}

// Needs only the path, not a resolved context, to answer in the error format of the route's
// clients. A path without a route gets the plain message form.
HttpResponse Server::tooLarge(const QString& path) const {
    const Route* route = findRoute(path);
    const ErrorShape shape = route ? route->options.shape : ErrorShape::Message;
    switch (shape) {
    case ErrorShape::Storage:
        return HttpResponse::storageError(
            413, QStringLiteral("Payload too large"),
            QStringLiteral("The object exceeded the maximum allowed size"));
    case ErrorShape::Rest:
        return HttpResponse::restError(413, QStringLiteral("PGRST413"),
                                       QStringLiteral("Request body too large"));
    case ErrorShape::Auth:
        return HttpResponse::authError(413, QStringLiteral("request_too_large"),
                                       QStringLiteral("Request body too large"));
    case ErrorShape::Message:
        break;
    }
    return HttpResponse::messageError(413, QStringLiteral("Request body too large"));
}

// One match is enough here; onWebSocket() later picks the longest prefix.
bool Server::hasWebSocketRoute(const QString& path) const {
    for (const auto& r : m_wsRoutes)
        if (prefixMatches(path, r.first))
            return true;
    return false;
}

// WebSocket handlers run on the server's thread. The queued call holds a shared_ptr, which keeps
// the peer alive until that thread gets to it.
void Server::acceptWebSocket(std::shared_ptr<WebSocketPeer> peer) {
    QMetaObject::invokeMethod(
        this, [this, peer = std::move(peer)] { onWebSocket(peer); }, Qt::QueuedConnection);
}

// Depends on the port stored by listenLocal(), so call it after that.
QString Server::publicUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Route fields are filled by position: prefix, worker handler, local handler, options, deferring
// handler. dispatch() tests which handlers are set to decide where a request runs, so an empty
// slot carries meaning.
void Server::addRoute(const QString& prefix, WorkerHandler handler, RouteOptions options) {
    refuseOnceListening();
    m_routes.push_back({prefix, std::move(handler), {}, options, {}});
}

// Both handlers must be able to serve reads: GET and HEAD go to `deferring` only on an
// HttpAcceptor's connection, while in the worker pool they go to `handler` like everything else.
void Server::addDeferringRoute(const QString& prefix, WorkerHandler handler,
                               DeferringHandler deferring, RouteOptions options) {
    refuseOnceListening();
    m_routes.push_back({prefix, std::move(handler), {}, options, std::move(deferring)});
}

void Server::addLocalRoute(const QString& prefix, LocalHandler handler, RouteOptions options) {
    refuseOnceListening();
    m_routes.push_back({prefix, {}, std::move(handler), options, {}});
}

void Server::addWebSocketRoute(const QString& prefix, WebSocketHandler handler) {
    refuseOnceListening();
    m_wsRoutes.emplace_back(prefix, std::move(handler));
}

void Server::refuseOnceListening() const {
    // The HTTP threads read the routes without a lock once the port is open.
    if (m_listener)
        qFatal("a route was added after the server started listening");
}

// The longest matching prefix wins, whatever the order of registration; of two equal prefixes the
// first one stays, as the comparison is strict. The pointer leads into m_routes and is carried
// into queued calls, which relies on the list no longer changing once listening.
const Server::Route* Server::findRoute(const QString& path) const {
    const Route* best = nullptr;
    for (const auto& r : m_routes)
        if (prefixMatches(path, r.prefix) && (!best || r.prefix.size() > best->prefix.size()))
            best = &r;
    return best;
}

// Judges the key and the token separately and refuses nothing itself: the outcomes go into
// `ctx.key` and `ctx.token`, and rejection() weighs them against the route's options.
RequestContext Server::resolve(const QByteArray& apiKey, const QByteArray& authorization) const {
    RequestContext ctx;
    if (apiKey.isEmpty()) {
        ctx.key = RequestContext::Key::None;
    } else if (apiKey == m_settings.anonKey) {
        ctx.key = RequestContext::Key::Anon;
    } else if (apiKey == m_settings.serviceKey) {
        ctx.key = RequestContext::Key::Service;
    } else if (auto c = m_jwt.verify(apiKey)) {
        // Another key signed with our secret (e.g. re-issued): its role decides.
        const QString role = c->value(QLatin1String("role")).toString();
        // A good signature is not enough for a key: a user's token with the role "authenticated"
        // passes verify() but is Invalid as an API key.
        ctx.key = role == QLatin1String("service_role") ? RequestContext::Key::Service
                  : role == QLatin1String("anon")       ? RequestContext::Key::Anon
                                                        : RequestContext::Key::Invalid;
    } else {
        ctx.key = RequestContext::Key::Invalid;
    }
    // The key's claims are one of two: made once, shared by every request that has no token.
    struct KeyClaims {
        // The member order matters: `claims` is built from `role` and `json` from `claims`, and
        // members are initialised in the order they are declared.
        QString role;
        QJsonObject claims{{QStringLiteral("role"), role}};
        QByteArray json = QJsonDocument(claims).toJson(QJsonDocument::Compact);
    };
    // Function-local statics are initialised once even when several threads arrive together, which
    // matters because dispatch() resolves on the connections' threads.
    static const KeyClaims anon{QStringLiteral("anon")};
    static const KeyClaims service{QStringLiteral("service_role")};
    // A missing or invalid key also gets the anon claims, so a route that does not require a key
    // runs with that role.
    const KeyClaims& key = ctx.key == RequestContext::Key::Service ? service : anon;
    ctx.role = key.role;
    ctx.claims = key.claims;
    ctx.claimsJson = key.json;

    QByteArray bearer;
    const QByteArray auth = authorization.trimmed();
    // 7 is the length of "bearer ", so "Bearer abc" gives "abc". The header was trimmed first, so
    // a lone "Bearer" is too short and, like any other scheme, marks the token Invalid.
    if (auth.size() > 7 && auth.first(7).toLower() == "bearer ")
        bearer = auth.mid(7).trimmed();
    else if (!auth.isEmpty())
        ctx.token = RequestContext::Token::Invalid;
    ctx.bearer = bearer;
    // Clients may send the API key as the bearer as well. It has been judged above, so it is not
    // verified again and the key's role stands.
    if (!bearer.isEmpty() && bearer != apiKey) {
        Jwt::Error err = Jwt::Error::None;
        if (auto c = VerifiedTokens::verify(m_jwt, bearer, &err)) {
            const QString role = c->claims.value(QLatin1String("role")).toString();
            if (role == QLatin1String("anon") || role == QLatin1String("authenticated") ||
                role == QLatin1String("service_role")) {
                ctx.token = RequestContext::Token::Valid;
                // A valid token replaces the key's role and claims, so a service key with a user's
                // token acts as that user. In the failing branches the key's values stay.
                ctx.role = role;
                ctx.claims = c->claims;
                ctx.claimsJson = c->json;
                // Only user tokens set userId; the second-factor check lets a context without one
                // through.
                if (role == QLatin1String("authenticated"))
                    ctx.userId = c->claims.value(QLatin1String("sub")).toString();
            } else {
                ctx.token = RequestContext::Token::BadRole;
            }
        } else {
            ctx.token = err == Jwt::Error::Expired ? RequestContext::Token::Expired
                                                   : RequestContext::Token::Invalid;
        }
    }
    return ctx;
}

// Status 0 means the request may go on; dispatch() tests for it. The checks run in the order key,
// second factor, token, and the first that fails decides the answer.
HttpResponse Server::rejection(const RequestContext& ctx, const RouteOptions& options) const {
    const bool auth = options.shape == ErrorShape::Auth;
    if (options.requireApiKey && ctx.key == RequestContext::Key::None)
        return shaped(options.shape, 401, auth ? QStringLiteral("no_api_key") : QString(),
                      QStringLiteral("No API key found in request"));
    if (options.requireApiKey && ctx.key == RequestContext::Key::Invalid)
        return shaped(options.shape, 401, auth ? QStringLiteral("bad_api_key") : QString(),
                      QStringLiteral("Invalid API key"));
    // Stands before the rejectBadToken exit, so it also holds on routes that tolerate bad tokens.
    if (options.needsAccountLevel && m_secondFactorUsers.refuses(ctx))
        return shaped(options.shape, 403, QStringLiteral("insufficient_aal"),
                      QStringLiteral("This account asks for its second factor (aal2)"));
    if (!options.rejectBadToken)
        return HttpResponse::empty(0);
    using T = RequestContext::Token;
    if (ctx.token == T::Invalid || ctx.token == T::Expired || ctx.token == T::BadRole) {
        const bool expired = ctx.token == T::Expired;
        const QString message = expired ? QStringLiteral("JWT expired")
                                : ctx.token == T::BadRole
                                    ? QStringLiteral("JWT claims invalid")
                                    : QStringLiteral("JWT could not be decoded");
        // On a Rest route an expired token gives 401 with PGRST303 and "JWT expired", an
        // undecodable one PGRST301. Auth routes answer bad_jwt for all three cases.
        HttpResponse r =
            shaped(options.shape, 401,
                   auth ? QStringLiteral("bad_jwt")
                        : (expired || ctx.token == T::BadRole ? QStringLiteral("PGRST303")
                                                              : QStringLiteral("PGRST301")),
                   message);
        // The message is one of the fixed texts above, without quotes, so it needs no escaping
        // inside the quoted value.
        r.header("WWW-Authenticate",
                 "Bearer error=\"invalid_token\", error_description=\"" + message.toUtf8() + '"');
        return r;
    }
    return HttpResponse::empty(0);
}

// Runs on the connection's thread. `seq` goes with every answer, so that deliver() can tell which
// request it belongs to even when the answer comes later from another thread.
void Server::dispatch(HttpConnection* connection, quint64 seq, HttpRequest req) {
    const bool head = req.method == "HEAD";
    // Copied now because `req` is moved into the queued call or the pool job further down.
    const RequestLabel label{req.method, req.path};
    const Route* route = findRoute(req.path);
    if (!route) {
        connection->deliver(
            seq, HttpResponse::messageError(404, QStringLiteral("no route matched")), head, label);
        return;
    }
    RequestContext ctx = resolve(req.header("apikey"), req.header("authorization"));
    HttpResponse rejected = rejection(ctx, route->options);
    if (rejected.status != 0) {
        connection->deliver(seq, rejected, head, label);
        return;
    }

    Responder responder;
    // The connection's parent is the object whose event loop runs deliver(); the local and pool
    // paths answer through it.
    responder.m_loop = connection->parent();
    responder.m_connection = connection;
    responder.m_seq = seq;
    responder.m_head = head;
    responder.m_counters = m_counters;
    responder.m_label = label;
    if (route->local) {
        // Local handlers belong to the server's thread.
        QMetaObject::invokeMethod(
            this,
            [route, req = std::move(req), ctx = std::move(ctx), responder] {
                // An exception must not escape into Qt's event loop, and the client still needs an
                // answer, so it becomes a 500.
                try {
                    route->local(req, ctx, responder);
                } catch (const std::exception& e) {
                    qCWarning(lcBackend) << "handler failed for" << req.path << e.what();
                    responder.send(
                        HttpResponse::messageError(500, QStringLiteral("internal error")));
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // On the connection's own thread and database connections: no hand-off to another thread
    // and back, which costs more than the read itself.
    if (auto* acceptor = qobject_cast<HttpAcceptor*>(connection->parent())) {
        // Reads that arrive together share one database round trip; anything else first lets
        // the reads held before it run, so a connection's write never overtakes its own read.
        const bool mayDefer = route->deferring && (req.method == "GET" || head);
        if (!mayDefer)
            acceptor->runDeferred();
        HttpResponse r;
        try {
            if (mayDefer) {
                DeferredRead deferred;
                r = route->deferring(req, ctx, acceptor->worker(), &deferred);
                // With `finish` set, the read is still pending: `r` is dropped and the acceptor
                // takes over the answer. Without it, the handler answered at once and `r` is
                // delivered below.
                if (deferred.finish) {
                    acceptor->defer(connection, seq, head, label, std::move(deferred));
                    return;
                }
            } else {
                r = route->worker(req, ctx, acceptor->worker());
            }
        } catch (const std::exception& e) {
            qCWarning(lcBackend) << "handler failed for" << req.path << e.what();
            r = HttpResponse::messageError(500, QStringLiteral("internal error"));
        }
        connection->deliver(seq, r, head, label);
        return;
    }
    // The job gets its own copy of the handler and does not go through the route pointer.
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
}

void Server::onWebSocket(const std::shared_ptr<WebSocketPeer>& peer) {
    const QString path = peer->requestUrl().path();
    const WebSocketHandler* best = nullptr;
    // Starts below zero so that even an empty prefix could win when nothing longer matches.
    qsizetype bestLen = -1;
    for (const auto& [prefix, handler] : m_wsRoutes)
        if (prefixMatches(path, prefix) && prefix.size() > bestLen) {
            // The binding refers to the element inside m_wsRoutes, so its address stays good after
            // the loop.
            best = &handler;
            bestLen = prefix.size();
        }
    if (!best) {
        // 1008 is the WebSocket close code for a policy violation.
        peer->refuse(1008, QStringLiteral("no such endpoint"));
        return;
    }
    (*best)(peer);
}

// Works in three passes, so every service exists before routes are registered, and every route is
// there before the first start(). It has to run before listenLocal(), which forbids new routes.
void Server::startServices() {
    for (const auto& factory : Service::registry())
        m_services.push_back(factory());
    for (auto& s : m_services)
        s->registerRoutes(*this);
    for (auto& s : m_services)
        s->start(*this);
}

// All services are stopped before any is destroyed, so one that is still stopping can reach the
// others. Clearing the list leaves a second shutdown() nothing to stop here.
void Server::stopServices() {
    for (auto& s : m_services)
        s->stop();
    m_services.clear();
}

} // namespace halvio::backend
