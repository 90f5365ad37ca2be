#pragma once

#include "backend/server/pg_connection.h"
#include "backend/server/request_context.h"

#include <memory>
#include <vector>

namespace halvio::backend {

class Server;

// What a handler gets on its worker thread: this thread's own database connections.
class Worker {
public:
    Worker(int index, Server* server, QByteArray userConnInfo, QByteArray adminConnInfo);

    int index() const { return m_index; }
    Server& server() const { return *m_server; }

    // The request connection: logs in as `authenticator`, which can only become anon,
    // authenticated or service_role. Use it for everything done on behalf of a caller.
    PgConnection& db() { return m_db; }
    // A superuser connection for the server's own bookkeeping (auth tables, storage
    // metadata). Never run caller-supplied statements on it.
    PgConnection& admin() { return m_admin; }

    // Runs statements in one transaction as the caller (role and request.jwt.claims set),
    // in one round trip: the results of `statements` only (setup and commit stripped).
    // On failure the list ends with the failing result and the transaction is rolled back.
    // What a REST request's SQL may read back with current_setting(): request.method,
    // request.path, request.headers and request.cookies (JSON objects), and its search_path.
    struct RequestSettings {
        QByteArray method;
        QByteArray path;
        QByteArray headers;
        QByteArray cookies;
        QByteArray searchPath;
        QByteArray timezone; // the caller's Prefer: timezone, when the database knows it
    };
    struct RunOptions {
        bool readOnly = false; // a read-only transaction: for GET/HEAD
        bool keepOpen = false; // leave the transaction open on success; end it with finish()
        const RequestSettings* request = nullptr;
    };
    std::vector<PgResult> runAs(const RequestContext& ctx,
                                const std::vector<PgStatement>& statements, RunOptions options);
    std::vector<PgResult> runAs(const RequestContext& ctx,
                                const std::vector<PgStatement>& statements);
    PgResult runAs(const RequestContext& ctx, const QByteArray& sql, const PgParams& params = {});
    // Many callers' reads in one round trip: `statements[i]` runs as `callers[i]` in a
    // transaction of its own, and its results come back as runAs gives them.
    std::vector<std::vector<PgResult>>
    runEachAs(const std::vector<const RequestContext*>& callers,
              const std::vector<std::vector<PgStatement>>& statements);
    // The same with each call's own options (keepOpen is not allowed: each call ends on its
    // own, and a failing call ends only itself; read-only calls with request settings share
    // one transaction).
    struct Call {
        const RequestContext* ctx = nullptr;
        const std::vector<PgStatement>* statements = nullptr;
        RunOptions options;
    };
    std::vector<std::vector<PgResult>> runEach(const std::vector<Call>& calls);
    // Ends a transaction left open by RunOptions::keepOpen; false if the commit failed.
    bool finish(bool commit, PgResult* failure = nullptr);

    // The statement that sets up a request transaction (role, claims, timeout). `sharedRead`:
    // the setup of a read-only request with its settings whose transaction other reads share.
    static PgStatement setupStatement(const RequestContext& ctx, bool readOnly = false,
                                      const RequestSettings* request = nullptr,
                                      bool sharedRead = false);

private:
    int m_index;
    Server* m_server;
    PgConnection m_db;
    PgConnection m_admin;
};

} // namespace halvio::backend
