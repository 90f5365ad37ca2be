/*
 * Runs a caller's SQL on the thread's request connection, with one setup statement ahead of it
 * that turns the login role into the caller's and fills the settings the SQL may read. runAs sends
 * one list and runEach many, each in a single pipeline, and callersPart then cuts the setup's own
 * results off, so callers see only answers to their statements. The settings are local to a
 * transaction, so setup and statements have to share one. A transaction kept open by runAs stays
 * on the connection until finish ends it. No statement here goes to the admin connection.
 */
#include "backend/server/worker.h"

#include "backend/server/server.h"

#include <iterator>

namespace halvio::backend {

Worker::Worker(int index, Server* server, QByteArray userConnInfo, QByteArray adminConnInfo)
    : m_index(index)
    , m_server(server)
    , m_db(std::move(userConnInfo))
    , m_admin(std::move(adminConnInfo)) {
    // Without a server the connection keeps its own default cache size.
    if (server)
        m_db.setStatementCacheSize(server->settings().statementCacheSize);
}

// Values travel as parameters and are not pasted into the text, so quotes in a header or claim
// cannot change the SQL. The third argument of each set_config, true, makes the setting end with
// the transaction.
PgStatement Worker::setupStatement(const RequestContext& ctx, bool readOnly,
                                   const RequestSettings* request, bool sharedRead) {
    // The settings' values come back as one count, not as a row of them all: the claims and
    // headers would otherwise travel back for every request.
    static const QByteArray base = "select num_nulls(set_config('role', $1, true), "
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
    // Indexed by two flags: 1 for read-only, 2 for request settings. A read-only call with request
    // settings gets 1 + 2 = 3, the last entry.
    static const QByteArray variants[4] = {base + ')', base + readOnlyPart + ')',
                                           base + requestPart + ')',
                                           base + readOnlyPart + requestPart + ')'};
    // A read sharing its transaction with the reads before it also clears what a function
    // of theirs may have left for the answer.
    static const QByteArray shared = base + readOnlyPart + requestPart +
                                     ", set_config('response.status', '', true), "
                                     "set_config('response.headers', '', true))";
    // The order must match the placeholders: $1 is the role, used twice, $2 the claims, $3 the
    // user id. Missing claims go out as an empty JSON object.
    PgParams params{ctx.role.toUtf8(), ctx.claimsJson.isEmpty() ? QByteArray("{}") : ctx.claimsJson,
                    ctx.userId.toUtf8()};
    // These five become $4 to $8, so their order is tied to requestPart. Without a request neither
    // the text nor the list has them, which keeps both counts equal.
    if (request) {
        params.push_back(request->searchPath);
        params.push_back(request->method);
        params.push_back(request->path);
        params.push_back(request->headers);
        params.push_back(request->cookies);
    }
    // The shared text already contains the request part, so it may be picked only when a request
    // supplies $4 to $8; otherwise the flags choose.
    QByteArray sql = sharedRead && readOnly && request
                         ? shared
                         : variants[(readOnly ? 1 : 0) + (request ? 2 : 0)];
    if (request && !request->timezone.isEmpty()) {
        // Removes the closing parenthesis to add one more argument to num_nulls, then closes it
        // again. The edit works on this call's copy, not on the static text. $9 is free because
        // three base and five request values come first.
        sql.chop(1);
        sql += ", set_config('timezone', $9, true))";
        params.push_back(request->timezone);
    }
    return {sql, params};
}

std::vector<PgResult> Worker::runAs(const RequestContext& ctx,
                                    const std::vector<PgStatement>& statements) {
    return runAs(ctx, statements, RunOptions{});
}

// On failure the caller gets the first error, not the outcome of the rollback that follows it.
// That rollback is there so the connection does not carry an open transaction into the next job.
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

namespace {

// The caller's part of a round's results: the setup's result stripped, or the failure alone
// when the setup itself failed.
std::vector<PgResult> callersPart(std::vector<PgResult> r, size_t expected, size_t skip,
                                  const PgConnection& db) {
    // A short list counts as failed too, even if its last result is fine: some statement got no
    // answer.
    const bool failed = r.empty() || !r.back().ok() || r.size() != expected;
    // With keepOpen, skip is 2 (begin and setup). If begin fails, r holds one result and that one
    // is returned; an empty list is turned into the connection's own error, so a failure never
    // looks like an empty success.
    if (failed && r.size() <= skip)
        return {r.empty() ? PgResult::clientError(db.errorMessage()) : r.back()};
    // Reached with at least skip results. For three statements behind one setup, results 1 to 3 of
    // 0 to 3 are moved out; if the second statement failed, the list is 1 and 2 and ends with the
    // failure.
    return std::vector<PgResult>(std::make_move_iterator(r.begin() + long(skip)),
                                 std::make_move_iterator(r.end()));
}

} // namespace

// Pairs callers and statements by index and stops at the shorter list. The calls only point into
// both arguments, which is enough because the round is over before this returns. Default options
// mean these calls do not share a transaction.
std::vector<std::vector<PgResult>>
Worker::runEachAs(const std::vector<const RequestContext*>& callers,
                  const std::vector<std::vector<PgStatement>>& statements) {
    std::vector<Call> calls;
    calls.reserve(callers.size());
    for (size_t i = 0; i < callers.size() && i < statements.size(); ++i)
        calls.push_back({callers[i], &statements[i], {}});
    return runEach(calls);
}

std::vector<std::vector<PgResult>> Worker::runEach(const std::vector<Call>& calls) {
    // Reads with their request's settings share the round's transaction: each one's setup sets
    // every local setting a request's SQL reads, so none sees the read before it.
    bool shared = calls.size() > 1;
    // One call that writes or lacks request settings turns sharing off for the whole round, since
    // its setup would not reset everything the earlier reads had set.
    for (const Call& c : calls)
        shared = shared && c.options.readOnly && c.options.request;
    std::vector<std::vector<PgStatement>> segments;
    segments.reserve(calls.size());
    for (const Call& c : calls) {
        Q_ASSERT(!c.options.keepOpen);
        std::vector<PgStatement> all;
        all.reserve(c.statements->size() + 1);
        all.push_back(setupStatement(*c.ctx, c.options.readOnly, c.options.request, shared));
        all.insert(all.end(), c.statements->begin(), c.statements->end());
        segments.push_back(std::move(all));
    }
    // Each segment's transaction ends within the round, which is why keepOpen is ruled out above.
    std::vector<std::vector<PgResult>> r =
        m_db.pipelineEach(segments, shared ? PgConnection::Lists::SharedReadTransaction
                                           : PgConnection::Lists::OwnTransactions);
    // The expected size includes the setup statement, so exactly one result is skipped per call.
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = callersPart(std::move(r[i]), segments[i].size(), 1, m_db);
    return r;
}

std::vector<PgResult> Worker::runAs(const RequestContext& ctx,
                                    const std::vector<PgStatement>& statements,
                                    RunOptions options) {
    // Without keepOpen the pipeline's implicit transaction (up to its sync) holds the
    // settings, which saves the BEGIN and COMMIT round of statements.
    std::vector<PgStatement> all;
    // Room for begin and setup ahead of the caller's statements.
    all.reserve(statements.size() + 2);
    if (options.keepOpen)
        all.push_back(
            {options.readOnly ? QByteArrayLiteral("begin read only") : QByteArrayLiteral("begin"),
             {}});
    // Has to come after begin: set earlier, the local settings would be gone before the first
    // statement ran.
    all.push_back(setupStatement(ctx, options.readOnly, options.request));
    all.insert(all.end(), statements.begin(), statements.end());
    const size_t skip = options.keepOpen ? 2 : 1;
    return callersPart(m_db.pipeline(all), all.size(), skip, m_db);
}

PgResult Worker::runAs(const RequestContext& ctx, const QByteArray& sql, const PgParams& params) {
    // Setup failures also arrive as the last result, so the caller checks one result for both
    // cases.
    auto r = runAs(ctx, std::vector<PgStatement>{{sql, params}});
    return r.empty() ? PgResult::clientError(QStringLiteral("no result")) : r.back();
}

} // namespace halvio::backend
