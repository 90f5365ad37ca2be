#pragma once

#include "backend/server/http_limits.h"
#include "backend/server/http_request.h"
#include "backend/server/http_response.h"
#include "backend/server/jwt.h"
#include "backend/server/request_context.h"
#include "backend/server/request_counters.h"
#include "backend/server/second_factor_users.h"
#include "backend/server/settings.h"
#include "backend/server/worker_pool.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcBackend)

namespace halvio::backend {

struct DeferredRead;
class HttpConnection;
class HttpListener;
class Service;
class WebSocketPeer;
class Worker;

// How a route's key/token failures are worded (each service has its own error body).
enum class ErrorShape { Rest, Auth, Storage, Message };

struct RouteOptions {
    bool requireApiKey = true;
    // Reject a bearer that is not a valid token before the handler runs. Off for handlers
    // that word token errors themselves (they read RequestContext::token).
    bool rejectBadToken = true;
    ErrorShape shape = ErrorShape::Rest;
    // A user token below the level its account's second factor asks for is refused here
    // (only the auth endpoints take it: they ask for the code).
    bool needsAccountLevel = true;
};

// Sends the response of one request, once, from any thread.
class Responder {
public:
    Responder() = default;
    void send(HttpResponse response) const;
    bool valid() const { return bool(m_loop); }

private:
    friend class Server;
    QPointer<QObject> m_loop; // the connection's I/O thread context
    QPointer<HttpConnection> m_connection;
    std::shared_ptr<RequestCounters> m_counters;
    RequestLabel m_label;
    quint64 m_seq = 0;
    bool m_head = false;
};

// HTTP and WebSocket on one port, routing by path prefix to the services. Connections are
// read and answered on several I/O threads, WebSocket sessions too; local handlers, the
// WebSocket endpoints' state and the services live on the server's own thread.
class Server : public QObject {
    Q_OBJECT
public:
    using ErrorShape = halvio::backend::ErrorShape;
    using RouteOptions = halvio::backend::RouteOptions;
    // Runs on a worker thread with that thread's connections; the returned response is sent.
    using WorkerHandler =
        std::function<HttpResponse(const HttpRequest&, const RequestContext&, Worker&)>;
    // As a WorkerHandler, for GET and HEAD on an I/O thread: it may fill the DeferredRead
    // instead of reading, and the thread then runs that read with the others it holds.
    using DeferringHandler = std::function<HttpResponse(const HttpRequest&, const RequestContext&,
                                                        Worker&, DeferredRead*)>;
    // Runs on the server thread; answer through the Responder (now or later, any thread).
    using LocalHandler = std::function<void(const HttpRequest&, const RequestContext&, Responder)>;
    // Runs on the server thread with a session whose handshake was answered.
    using WebSocketHandler = std::function<void(std::shared_ptr<WebSocketPeer>)>;

    Server(Settings settings, QByteArray userConnInfo, QByteArray adminConnInfo, int workers,
           QObject* parent = nullptr);
    ~Server() override;

    // Listens on 127.0.0.1 (port 0 picks a free one) on `httpThreads` I/O threads; returns
    // the port or 0.
    quint16 listenLocal(quint16 port, int httpThreads = 1);
    quint16 port() const { return m_port; }
    QString publicUrl() const; // http://127.0.0.1:<port>

    const Settings& settings() const { return m_settings; }
    const Jwt& jwt() const { return m_jwt; }
    WorkerPool& workers() { return *m_pool; }
    QByteArray userConnInfo() const { return m_userConnInfo; }
    QByteArray adminConnInfo() const { return m_adminConnInfo; }
    SecondFactorUsers& secondFactorUsers() { return m_secondFactorUsers; }
    const SecondFactorUsers& secondFactorUsers() const { return m_secondFactorUsers; }

    // Routes match by longest path prefix (prefix "/rest/v1" matches "/rest/v1/x"); they are
    // all added before listenLocal (startServices first).
    void addRoute(const QString& prefix, WorkerHandler handler, RouteOptions options = {});
    void addDeferringRoute(const QString& prefix, WorkerHandler handler, DeferringHandler deferring,
                           RouteOptions options = {});
    void addLocalRoute(const QString& prefix, LocalHandler handler, RouteOptions options = {});
    void addWebSocketRoute(const QString& prefix, WebSocketHandler handler);

    // Resolves the caller from an API key and an `Authorization` header value.
    RequestContext resolve(const QByteArray& apiKey, const QByteArray& authorization) const;
    // The 401 for a context that a route with `options` must reject (status 0: accepted).
    HttpResponse rejection(const RequestContext& ctx, const RouteOptions& options) const;

    // Creates the registered services and calls registerRoutes/start on each.
    void startServices();
    // Finishes queued jobs, then stops the services. Idempotent.
    void shutdown();

    // Used by the connections, on their I/O threads.
    const HttpLimits& limits() const { return m_limits; }
    // Requests answered and cancelled, shared with the connections (which may outlive the
    // server's shutdown by a moment); `GET /debug/v1/requests` shows them to the service key.
    const std::shared_ptr<RequestCounters>& counters() const { return m_counters; }
    // Whether a large body reaches its handler as a file: storage uploads (not the JSON
    // requests of the same paths).
    bool streamsBody(const HttpRequest& req) const;
    qint64 bodyLimit(const QString& path, const HttpLimits& limits) const;
    HttpResponse tooLarge(const QString& path) const; // the 413 in the route's error shape
    bool hasWebSocketRoute(const QString& path) const;
    void dispatch(HttpConnection* connection, quint64 seq, HttpRequest request);
    // Hands an upgraded session to its endpoint on the server thread (any thread).
    void acceptWebSocket(std::shared_ptr<WebSocketPeer> peer);

private:
    struct Route {
        QString prefix;
        WorkerHandler worker;
        LocalHandler local;
        RouteOptions options;
        DeferringHandler deferring;
    };
    const Route* findRoute(const QString& path) const;
    void refuseOnceListening() const;
    void stopServices();
    void onWebSocket(const std::shared_ptr<WebSocketPeer>& peer);

    Settings m_settings;
    Jwt m_jwt;
    QByteArray m_userConnInfo;
    QByteArray m_adminConnInfo;
    std::unique_ptr<WorkerPool> m_pool;
    std::vector<Route> m_routes;
    std::vector<std::pair<QString, WebSocketHandler>> m_wsRoutes;
    HttpLimits m_limits;
    std::shared_ptr<RequestCounters> m_counters = std::make_shared<RequestCounters>();
    std::unique_ptr<HttpListener> m_listener;
    std::vector<std::unique_ptr<Service>> m_services;
    SecondFactorUsers m_secondFactorUsers;
    quint16 m_port = 0;
    bool m_loggedCounts = false;
};

} // namespace halvio::backend
