#include "backend/server/worker.h"

namespace halvio::backend {

Worker::Worker(int index, Server* server, QByteArray userConnInfo, QByteArray adminConnInfo)
    : m_index(index)
    , m_server(server)
    , m_db(std::move(userConnInfo))
    , m_admin(std::move(adminConnInfo)) {}

PgStatement Worker::setupStatement(const RequestContext& ctx) {
    return {QByteArrayLiteral("select set_config('role', $1, true), "
                              "set_config('request.jwt.claims', $2, true), "
                              "set_config('request.jwt.claim.sub', $3, true), "
                              "set_config('request.jwt.claim.role', $1, true), "
                              "set_config('statement_timeout', '15s', true)"),
            {ctx.role.toUtf8(), ctx.claimsJson.isEmpty() ? QByteArray("{}") : ctx.claimsJson,
             ctx.userId.toUtf8()}};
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
    std::vector<PgStatement> all;
    all.reserve(statements.size() + 3);
    all.push_back(
        {options.readOnly ? QByteArrayLiteral("begin read only") : QByteArrayLiteral("begin"), {}});
    all.push_back(setupStatement(ctx));
    all.insert(all.end(), statements.begin(), statements.end());
    if (!options.keepOpen)
        all.push_back({QByteArrayLiteral("commit"), {}});
    std::vector<PgResult> r = m_db.pipeline(all);
    const bool failed = r.empty() || !r.back().ok() || r.size() != all.size();
    if (failed) {
        // Setup failures are reported as they are; otherwise keep only the caller's part.
        if (r.size() <= 2)
            return {r.empty() ? PgResult::clientError(m_db.errorMessage()) : r.back()};
        return std::vector<PgResult>(r.begin() + 2, r.end());
    }
    return std::vector<PgResult>(r.begin() + 2, options.keepOpen ? r.end() : r.end() - 1);
}

PgResult Worker::runAs(const RequestContext& ctx, const QByteArray& sql, const PgParams& params) {
    auto r = runAs(ctx, std::vector<PgStatement>{{sql, params}});
    return r.empty() ? PgResult::clientError(QStringLiteral("no result")) : r.back();
}

} // namespace halvio::backend
