#pragma once

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

#include <memory>

namespace halvio::backend {

// Owning wrapper of one libpq result. Values are the text form PostgreSQL sends.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult* r);

    bool ok() const; // command or tuples ok
    bool isNull() const { return !m_r; }
    ExecStatusType status() const;
    int rows() const;
    int columns() const;
    QByteArray columnName(int c) const;
    int column(const char* name) const;
    QByteArray value(int row, int col) const;
    QString text(int row, int col) const { return QString::fromUtf8(value(row, col)); }
    bool isNullAt(int row, int col) const;
    qint64 affected() const; // rows touched by INSERT/UPDATE/DELETE

    // Error fields; sqlState() is the five-character SQLSTATE (empty when none).
    QByteArray sqlState() const;
    QString message() const;
    QString detail() const;
    QString hint() const;

    PGresult* raw() const { return m_r.get(); }

    // A result standing for a failure before or outside the server (connection lost).
    static PgResult clientError(const QString& message);

private:
    struct Free {
        void operator()(PGresult* r) const { PQclear(r); }
    };
    std::shared_ptr<PGresult> m_r;
    QString m_clientError;
};

} // namespace halvio::backend
