/*
 * Gives callers one view of a query's outcome, whether libpq returned a result or the failure
 * arose on the client. Without a PGresult the accessors fall back to neutral values, and status()
 * reports a fatal error, so callers can read any object without checking first.
 */
#include "backend/server/pg_result.h"

namespace halvio::backend {

PgResult::PgResult(PGresult* r)
    : m_r(r, Free{}) {}

PgResult PgResult::clientError(const QString& message) {
    PgResult r;
    r.m_clientError = message;
    return r;
}

bool PgResult::ok() const {
    const auto s = status();
    // An empty query string has a status of its own in libpq and so is not ok.
    return m_r && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_SINGLE_TUPLE);
}

ExecStatusType PgResult::status() const {
    return m_r ? PQresultStatus(m_r.get()) : PGRES_FATAL_ERROR;
}

int PgResult::rows() const {
    return m_r ? PQntuples(m_r.get()) : 0;
}

int PgResult::columns() const {
    return m_r ? PQnfields(m_r.get()) : 0;
}

QByteArray PgResult::columnName(int c) const {
    return m_r ? QByteArray(PQfname(m_r.get(), c)) : QByteArray();
}

int PgResult::column(const char* name) const {
    // libpq folds an unquoted name to lower case and answers -1 when no column matches.
    return m_r ? PQfnumber(m_r.get(), name) : -1;
}

// SQL NULL, a position out of range and a missing result all give a null array; isNullAt() tells
// NULL from an empty string.
QByteArray PgResult::value(int row, int col) const {
    if (!m_r || row < 0 || col < 0 || row >= rows() || col >= columns() ||
        PQgetisnull(m_r.get(), row, col))
        return {};
    return QByteArray(PQgetvalue(m_r.get(), row, col), PQgetlength(m_r.get(), row, col));
}

bool PgResult::isNullAt(int row, int col) const {
    return !m_r || PQgetisnull(m_r.get(), row, col);
}

qint64 PgResult::affected() const {
    // Commands without a row count yield an empty string, which converts to 0.
    return m_r ? QByteArray(PQcmdTuples(m_r.get())).toLongLong() : 0;
}

QByteArray PgResult::sqlState() const {
    // 08006 is the SQLSTATE for a connection failure, so client errors can be handled by code like
    // server errors.
    if (!m_r)
        return m_clientError.isEmpty() ? QByteArray() : QByteArrayLiteral("08006");
    const char* s = PQresultErrorField(m_r.get(), PG_DIAG_SQLSTATE);
    return s ? QByteArray(s) : QByteArray();
}

QString PgResult::message() const {
    if (!m_r)
        return m_clientError;
    const char* s = PQresultErrorField(m_r.get(), PG_DIAG_MESSAGE_PRIMARY);
    // Errors that libpq raises itself may lack the primary field, hence the fallback to the whole
    // message.
    return s ? QString::fromUtf8(s) : QString::fromUtf8(PQresultErrorMessage(m_r.get())).trimmed();
}

QString PgResult::detail() const {
    const char* s = m_r ? PQresultErrorField(m_r.get(), PG_DIAG_MESSAGE_DETAIL) : nullptr;
    return s ? QString::fromUtf8(s) : QString();
}

QString PgResult::hint() const {
    const char* s = m_r ? PQresultErrorField(m_r.get(), PG_DIAG_MESSAGE_HINT) : nullptr;
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace halvio::backend
