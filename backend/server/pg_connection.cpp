#include "backend/server/pg_connection.h"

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

std::vector<PgResult> PgConnection::pipeline(const std::vector<PgStatement>& statements) {
    std::vector<PgResult> out = runPipeline(statements, m_cacheSize > 0);
    // A prepared statement gone (DEALLOCATE by someone) or whose result shape changed with
    // the schema: the failed round was rolled back, so it runs again, freshly prepared.
    if (!out.empty() && !out.back().ok() && !m_prepared.isEmpty()) {
        const QByteArray state = out.back().sqlState();
        if (state == "26000" ||
            (state == "0A000" && out.back().message().contains(QLatin1String("cached plan")))) {
            forgetPrepared();
            out = runPipeline(statements, m_cacheSize > 0);
        }
    }
    return out;
}

std::vector<PgResult> PgConnection::runPipeline(const std::vector<PgStatement>& statements,
                                                bool prepared) {
    std::vector<PgResult> out;
    if (!ensure()) {
        out.push_back(PgResult::clientError(errorMessage()));
        return out;
    }
    // Bounded: past the size the cache starts again from empty.
    if (prepared && m_prepared.size() + qsizetype(statements.size()) > m_cacheSize)
        forgetPrepared();
    if (!PQenterPipelineMode(m_conn)) {
        // Fall back to one statement at a time.
        for (const auto& s : statements) {
            out.push_back(exec(s.sql, s.params));
            if (!out.back().ok())
                break;
        }
        return out;
    }
    // What each command sent stands for: a statement, or the preparation of one (whose
    // result is not the caller's).
    struct Sent {
        bool preparation = false;
        QByteArray sql;
        QByteArray name;
    };
    std::vector<Sent> sentList;
    sentList.reserve(statements.size() * 2);
    QHash<QByteArray, QByteArray> pending;
    bool sent = true;
    for (const auto& s : statements) {
        const ParamArrays a(s.params);
        const int n = int(s.params.size());
        if (!prepared || s.sql.size() > kMaxPreparedSql) {
            sent = PQsendQueryParams(m_conn, s.sql.constData(), n, nullptr, a.values.data(),
                                     a.lengths.data(), a.formats.data(), 0);
            if (!sent)
                break;
            sentList.push_back({});
            continue;
        }
        QByteArray name = m_prepared.value(s.sql);
        if (name.isEmpty())
            name = pending.value(s.sql);
        if (name.isEmpty()) {
            name = "halvio_" + QByteArray::number(++m_nextName);
            if (!PQsendPrepare(m_conn, name.constData(), s.sql.constData(), n, nullptr)) {
                sent = false;
                break;
            }
            pending.insert(s.sql, name);
            sentList.push_back({true, s.sql, name});
        }
        sent = PQsendQueryPrepared(m_conn, name.constData(), n, a.values.data(), a.lengths.data(),
                                   a.formats.data(), 0);
        if (!sent)
            break;
        sentList.push_back({});
    }
    PQpipelineSync(m_conn);
    bool failed = !sent;
    // Collect: each command yields its result followed by a null; the sync yields
    // PGRES_PIPELINE_SYNC.
    size_t command = 0;
    for (;;) {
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
            break;
        }
        if (st == PGRES_PIPELINE_ABORTED) {
            PQclear(r);
            continue;
        }
        const bool good =
            st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_SINGLE_TUPLE;
        if (command < sentList.size() && sentList[command].preparation && good) {
            // Prepared statements outlive the transaction, whatever becomes of it.
            m_prepared.insert(sentList[command].sql, sentList[command].name);
            PQclear(r);
            continue;
        }
        if (!failed)
            out.emplace_back(r);
        else
            PQclear(r);
        if (!good)
            failed = true;
    }
    PQexitPipelineMode(m_conn);
    if (out.empty() || failed) {
        if (out.empty() || out.back().ok())
            out.push_back(PgResult::clientError(errorMessage()));
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR ||
            PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
            PQclear(PQexec(m_conn, "ROLLBACK"));
    }
    return out;
}

} // namespace halvio::backend
