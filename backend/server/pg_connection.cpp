#include "backend/server/pg_connection.h"

#include <QSet>

#include <algorithm>

namespace halvio::backend {

namespace {

struct ParamArrays {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    explicit ParamArrays(const PgParams& params) {
        values.reserve(params.size());
        lengths.reserve(params.size());
        for (const auto& p : params) {
            values.push_back(p ? p->constData() : nullptr);
            lengths.push_back(p ? int(p->size()) : 0);
        }
        formats.assign(params.size(), 0);
    }
};

void noticeSink(void*, const PGresult*) {}

} // namespace

PgConnection::PgConnection(QByteArray conninfo)
    : m_conninfo(std::move(conninfo)) {}

PgConnection::~PgConnection() {
    if (m_conn)
        PQfinish(m_conn);
}

bool PgConnection::ensure() {
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return true;
    // A new session has none of the old one's prepared statements.
    m_prepared.clear();
    if (m_conn) {
        PQreset(m_conn);
        if (PQstatus(m_conn) == CONNECTION_OK)
            return true;
        PQfinish(m_conn);
    }
    m_conn = PQconnectdb(m_conninfo.constData());
    if (PQstatus(m_conn) != CONNECTION_OK)
        return false;
    PQsetNoticeReceiver(m_conn, noticeSink, nullptr);
    PQsetClientEncoding(m_conn, "UTF8");
    return true;
}

bool PgConnection::isOpen() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

QString PgConnection::errorMessage() const {
    return m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                  : QStringLiteral("not connected");
}

PgResult PgConnection::exec(const QByteArray& sql, const PgParams& params) {
    if (!ensure())
        return PgResult::clientError(errorMessage());
    const ParamArrays a(params);
    PgResult r(PQexecParams(m_conn, sql.constData(), int(params.size()), nullptr, a.values.data(),
                            a.lengths.data(), a.formats.data(), 0));
    if (r.isNull())
        return PgResult::clientError(errorMessage());
    return r;
}

PgResult PgConnection::execScript(const QByteArray& sql) {
    if (!ensure())
        return PgResult::clientError(errorMessage());
    PgResult r(PQexec(m_conn, sql.constData()));
    if (r.isNull())
        return PgResult::clientError(errorMessage());
    return r;
}

void PgConnection::setStatementCacheSize(int size) {
    m_cacheSize = std::max(0, size);
    if (int(m_prepared.size()) > m_cacheSize)
        forgetPrepared();
}

void PgConnection::forgetPrepared() {
    if (m_prepared.isEmpty())
        return;
    m_prepared.clear();
    if (isOpen())
        PQclear(PQexec(m_conn, "deallocate all"));
}

namespace {

// A prepared statement gone (DEALLOCATE by someone) or whose result shape changed with the
// schema: the failed round was rolled back, so it may run again, freshly prepared.
bool staleStatement(const std::vector<PgResult>& results) {
    if (results.empty() || results.back().ok())
        return false;
    const QByteArray state = results.back().sqlState();
    return state == "26000" ||
           (state == "0A000" && results.back().message().contains(QLatin1String("cached plan")));
}

} // namespace

std::vector<PgResult> PgConnection::pipeline(const std::vector<PgStatement>& statements) {
    return std::move(run({&statements}, Lists::OwnTransactions).front());
}

std::vector<std::vector<PgResult>>
PgConnection::pipelineEach(const std::vector<std::vector<PgStatement>>& segments, Lists lists) {
    std::vector<const std::vector<PgStatement>*> all;
    all.reserve(segments.size());
    for (const auto& s : segments)
        all.push_back(&s);
    return run(all, lists);
}

std::vector<std::vector<PgResult>>
PgConnection::run(const std::vector<const std::vector<PgStatement>*>& segments, Lists lists) {
    std::vector<std::vector<PgResult>> out = runSegments(segments, m_cacheSize > 0, lists);
    if (m_prepared.isEmpty())
        return out;
    std::vector<size_t> stale;
    for (size_t i = 0; i < out.size(); ++i)
        if (staleStatement(out[i]))
            stale.push_back(i);
    if (stale.empty())
        return out;
    // Only the failed segments run again: the others are done and may have written.
    forgetPrepared();
    std::vector<const std::vector<PgStatement>*> again;
    again.reserve(stale.size());
    for (const size_t i : stale)
        again.push_back(segments[i]);
    std::vector<std::vector<PgResult>> rerun = runSegments(again, m_cacheSize > 0, lists);
    for (size_t k = 0; k < stale.size(); ++k)
        out[stale[k]] = std::move(rerun[k]);
    return out;
}

std::vector<std::vector<PgResult>>
PgConnection::runSegments(const std::vector<const std::vector<PgStatement>*>& segments,
                          bool prepared, Lists lists) {
    std::vector<std::vector<PgResult>> out(segments.size());
    if (!ensure()) {
        for (auto& o : out)
            o.push_back(PgResult::clientError(errorMessage()));
        return out;
    }
    // Bounded: past the size the cache starts again from empty.
    if (prepared) {
        QSet<QByteArray> fresh;
        for (const auto* statements : segments)
            for (const auto& s : *statements)
                if (s.sql.size() <= kMaxPreparedSql && !m_prepared.contains(s.sql))
                    fresh.insert(s.sql);
        if (m_prepared.size() + fresh.size() > m_cacheSize)
            forgetPrepared();
    }
    if (!PQenterPipelineMode(m_conn)) {
        // Fall back to one statement at a time.
        for (size_t i = 0; i < segments.size(); ++i)
            for (const auto& s : *segments[i]) {
                out[i].push_back(exec(s.sql, s.params));
                if (!out[i].back().ok())
                    break;
            }
        return out;
    }
    // Several lists go under one sync, each in a transaction block of its own (or, for shared
    // reads, all in the sync's implicit one): libpq 15 flushes the socket at every sync, so one
    // sync a list would be one write to the database (and one answer back) for each. A failure
    // then aborts every list after its own up to the sync; those ran nothing and are sent
    // again. Shared reads lose nothing to that: the lists before the failure only read.
    const bool oneSync = segments.size() > 1;
    const bool blocks = oneSync && lists == Lists::OwnTransactions;
    static const QByteArray kBegin = "begin";
    static const QByteArray kCommit = "commit";
    // What each command sent stands for: one of a list's statements, the preparation of one,
    // or the block around a list (whose results are not the caller's).
    enum class Kind { Statement, Preparation, Block };
    struct Sent {
        size_t segment = 0;
        Kind kind = Kind::Statement;
        QByteArray sql;
        QByteArray name;
    };
    std::vector<Sent> sentList;
    // A statement is prepared in the first list that uses it; later lists of the same round
    // send it unprepared, since a failure earlier in that first list skips the preparation too.
    QSet<QByteArray> preparedEarlier;
    QHash<QByteArray, QByteArray> pending;
    const auto send = [&](size_t segment, const PgStatement& s, Kind kind) {
        const ParamArrays a(s.params);
        const int n = int(s.params.size());
        QByteArray name;
        if (prepared && s.sql.size() <= kMaxPreparedSql) {
            name = m_prepared.value(s.sql);
            if (name.isEmpty())
                name = pending.value(s.sql);
            if (name.isEmpty() && !preparedEarlier.contains(s.sql)) {
                name = "halvio_" + QByteArray::number(++m_nextName);
                if (!PQsendPrepare(m_conn, name.constData(), s.sql.constData(), n, nullptr))
                    return false;
                pending.insert(s.sql, name);
                sentList.push_back({segment, Kind::Preparation, s.sql, name});
            }
        }
        const bool ok =
            name.isEmpty()
                ? PQsendQueryParams(m_conn, s.sql.constData(), n, nullptr, a.values.data(),
                                    a.lengths.data(), a.formats.data(), 0)
                : PQsendQueryPrepared(m_conn, name.constData(), n, a.values.data(),
                                      a.lengths.data(), a.formats.data(), 0);
        if (ok)
            sentList.push_back({segment, kind, {}, {}});
        return bool(ok);
    };
    std::vector<bool> failed(segments.size(), false);
    // Lists whose every command was aborted by an earlier list's failure.
    std::vector<bool> skipped(segments.size(), false);
    std::vector<bool> started(segments.size(), false);
    size_t syncs = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& statements = *segments[i];
        // An empty list runs nothing and answers with an error.
        if (oneSync && statements.empty())
            continue;
        bool sent = !blocks || send(i, {kBegin, {}}, Kind::Block);
        for (size_t k = 0; sent && k < statements.size(); ++k)
            sent = send(i, statements[k], Kind::Statement);
        if (sent && blocks)
            sent = send(i, {kCommit, {}}, Kind::Block);
        for (auto it = pending.cbegin(); it != pending.cend(); ++it)
            preparedEarlier.insert(it.key());
        pending.clear();
        if (!oneSync) {
            PQpipelineSync(m_conn);
            ++syncs;
        }
        if (!sent) {
            failed[i] = true;
            break;
        }
    }
    if (oneSync) {
        PQpipelineSync(m_conn);
        ++syncs;
    }
    // Collect: each command yields its result followed by a null; each sync yields
    // PGRES_PIPELINE_SYNC.
    size_t command = 0;
    size_t done = 0;
    while (done < syncs) {
        PGresult* r = PQgetResult(m_conn);
        if (!r) {
            if (PQstatus(m_conn) != CONNECTION_OK)
                break;
            ++command;
            continue;
        }
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            ++done;
            continue;
        }
        if (command >= sentList.size()) {
            PQclear(r);
            continue;
        }
        const Sent& what = sentList[command];
        const size_t segment = what.segment;
        if (st == PGRES_PIPELINE_ABORTED) {
            PQclear(r);
            if (oneSync && !started[segment] && !failed[segment])
                skipped[segment] = true;
            continue;
        }
        started[segment] = true;
        const bool good =
            st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_SINGLE_TUPLE;
        if (what.kind == Kind::Preparation && good) {
            // Prepared statements outlive the transaction, whatever becomes of it.
            m_prepared.insert(what.sql, what.name);
            PQclear(r);
            continue;
        }
        if (!failed[segment] && (what.kind == Kind::Statement || !good))
            out[segment].emplace_back(r);
        else
            PQclear(r);
        if (!good)
            failed[segment] = true;
    }
    PQexitPipelineMode(m_conn);
    bool anyFailed = false;
    std::vector<size_t> again;
    for (size_t i = 0; i < out.size(); ++i) {
        if (skipped[i]) {
            again.push_back(i);
            continue;
        }
        if (!out[i].empty() && !failed[i])
            continue;
        anyFailed = true;
        if (out[i].empty() || out[i].back().ok())
            out[i].push_back(PgResult::clientError(errorMessage()));
    }
    if (anyFailed && (PQtransactionStatus(m_conn) == PQTRANS_INERROR ||
                      PQtransactionStatus(m_conn) == PQTRANS_INTRANS))
        PQclear(PQexec(m_conn, "ROLLBACK"));
    if (!again.empty() && isOpen()) {
        std::vector<const std::vector<PgStatement>*> rest;
        rest.reserve(again.size());
        for (const size_t i : again)
            rest.push_back(segments[i]);
        std::vector<std::vector<PgResult>> r = runSegments(rest, prepared, lists);
        for (size_t k = 0; k < again.size(); ++k)
            out[again[k]] = std::move(r[k]);
    } else {
        for (const size_t i : again)
            out[i].push_back(PgResult::clientError(errorMessage()));
    }
    return out;
}

} // namespace halvio::backend
