#include "backend/server/pg_connection.h"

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

std::vector<PgResult> PgConnection::pipeline(const std::vector<PgStatement>& statements) {
    std::vector<PgResult> out;
    if (!ensure()) {
        out.push_back(PgResult::clientError(errorMessage()));
        return out;
    }
    if (!PQenterPipelineMode(m_conn)) {
        // Fall back to one statement at a time.
        for (const auto& s : statements) {
            out.push_back(exec(s.sql, s.params));
            if (!out.back().ok())
                break;
        }
        return out;
    }
    bool sent = true;
    for (const auto& s : statements) {
        const ParamArrays a(s.params);
        if (!PQsendQueryParams(m_conn, s.sql.constData(), int(s.params.size()), nullptr,
                               a.values.data(), a.lengths.data(), a.formats.data(), 0)) {
            sent = false;
            break;
        }
    }
    PQpipelineSync(m_conn);
    bool failed = !sent;
    // Collect: each statement yields its result followed by a null; the sync yields
    // PGRES_PIPELINE_SYNC.
    for (;;) {
        PGresult* r = PQgetResult(m_conn);
        if (!r) {
            if (PQstatus(m_conn) != CONNECTION_OK)
                break;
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
        if (!failed)
            out.emplace_back(r);
        else
            PQclear(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_SINGLE_TUPLE)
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
