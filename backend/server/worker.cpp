#include "backend/server/worker.h"

#include "backend/server/server.h"

namespace halvio::backend {

Worker::Worker(int index, Server* server, QByteArray userConnInfo, QByteArray adminConnInfo)
    : m_index(index)
    , m_server(server)
    , m_db(std::move(userConnInfo))
    , m_admin(std::move(adminConnInfo)) {
    if (server)
        m_db.setStatementCacheSize(server->settings().statementCacheSize);
}

PgStatement Worker::setupStatement(const RequestContext& ctx, bool readOnly,
                                   const RequestSettings* request) {
    static const QByteArray base = "select set_config('role', $1, true), "
                                   "set_config('request.jwt.claims', $2, true), "
                                   "set_config('request.jwt.claim.sub', $3, true), "
                                   "set_config('request.jwt.claim.role', $1, true), "
                                   "set_config('statement_timeout', '15s', true)";
    static const QByteArray readOnlyPart = ", set_config('transaction_read_only', 'on', true)";
    static const QByteArray requestPart = ", set_config('search_path', $4, true), "
                                          "set_config('request.method', $5, true), "
                                          "set_config('request.path', $6, true), "
                                          "set_config('request.headers', $7, true), "
                                          "set_config('request.cookies', $8, true)";
    static const QByteArray variants[4] = {base, base + readOnlyPart, base + requestPart,
                                           base + readOnlyPart + requestPart};
    PgParams params{ctx.role.toUtf8(), ctx.claimsJson.isEmpty() ? QByteArray("{}") : ctx.claimsJson,
                    ctx.userId.toUtf8()};
    if (request) {
        params.push_back(request->searchPath);
        params.push_back(request->method);
        params.push_back(request->path);
        params.push_back(request->headers);
        params.push_back(request->cookies);
    }
    return {variants[(readOnly ? 1 : 0) + (request ? 2 : 0)], params};
}

std::vector<PgResult> Worker::runAs(const RequestContext& ctx,
                                    const std::vector<PgStatement>& statements) {
    return runAs(ctx, statements, RunOptions{});
}

bool Worker::finish(bool commit, PgResult* failure) {
    PgResult r = m_db.exec(commit ? QByteArrayLiteral("commit") : QByteArrayLiteral("rollback"));
    if (!r.ok()) {
        if (failure)
            *failure = r;
        m_db.exec(QByteArrayLiteral("rollback"));
        return false;
    }
    return true;
}

std::vector<PgResult> Worker::runAs(const RequestContext& ctx,
                                    const std::vector<PgStatement>& statements,
                                    RunOptions options) {
    // Without keepOpen the pipeline's implicit transaction (up to its sync) holds the
    // settings, which saves the BEGIN and COMMIT round of statements.
    std::vector<PgStatement> all;
    all.reserve(statements.size() + 2);
    if (options.keepOpen)
        all.push_back(
            {options.readOnly ? QByteArrayLiteral("begin read only") : QByteArrayLiteral("begin"),
             {}});
    all.push_back(setupStatement(ctx, options.readOnly, options.request));
    all.insert(all.end(), statements.begin(), statements.end());
    const size_t skip = options.keepOpen ? 2 : 1;
    std::vector<PgResult> r = m_db.pipeline(all);
    const bool failed = r.empty() || !r.back().ok() || r.size() != all.size();
    if (failed) {
        // Setup failures are reported as they are; otherwise keep only the caller's part.
        if (r.size() <= skip)
            return {r.empty() ? PgResult::clientError(m_db.errorMessage()) : r.back()};
        return std::vector<PgResult>(r.begin() + long(skip), r.end());
    }
    return std::vector<PgResult>(r.begin() + long(skip), r.end());
}

PgResult Worker::runAs(const RequestContext& ctx, const QByteArray& sql, const PgParams& params) {
    auto r = runAs(ctx, std::vector<PgStatement>{{sql, params}});
    return r.empty() ? PgResult::clientError(QStringLiteral("no result")) : r.back();
}

} // namespace halvio::backend
