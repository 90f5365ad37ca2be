#pragma once

#include "backend/server/deferred_read.h"
#include "backend/server/http_request.h"
#include "backend/server/http_response.h"
#include "backend/server/request_context.h"
#include "backend/server/service.h"
#include "backend/server/worker.h"

namespace halvio::backend {

class SchemaWatcher;

// /rest/v1: tables, views and functions of the exposed schemas (public unless --db-schemas
// says otherwise) in the query dialect of the hosted service. Each request is one transaction as
// the caller's role, so row-level security decides what it reads and writes.
class RestService final : public Service {
public:
    void registerRoutes(Server& server) override;
    void start(Server& server) override;

    static HttpResponse handle(const HttpRequest& req, const RequestContext& ctx, Worker& w);
    // The same; a read of a table or view fills `defer` (when given) instead of running.
    static HttpResponse handleDeferring(const HttpRequest& req, const RequestContext& ctx,
                                        Worker& w, DeferredRead* defer);
    // Read after a request's own statements, in its transaction: what its SQL set for the
    // answer (response.status, response.headers).
    static const PgStatement& responseSettingsStatement();

private:
    static HttpResponse handleIn(const HttpRequest& req, const RequestContext& ctx, Worker& w,
                                 const QString& schema, const Worker::RequestSettings& settings,
                                 DeferredRead* defer);

    SchemaWatcher* m_watcher = nullptr;
};

} // namespace halvio::backend
