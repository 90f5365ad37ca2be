#pragma once

#include "backend/server/pg_result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace halvio::backend {

// Text parameters of a statement; std::nullopt is SQL NULL.
using PgParams = std::vector<std::optional<QByteArray>>;

struct PgStatement {
    QByteArray sql;
    PgParams params;
};

// One libpq connection, used by one thread at a time.
class PgConnection {
public:
    explicit PgConnection(QByteArray conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects (or reconnects a broken connection); false with errorMessage() on failure.
    bool ensure();
    bool isOpen() const;
    QString errorMessage() const;

    PgResult exec(const QByteArray& sql, const PgParams& params = {});
    // Runs several statements in one round trip (pipeline). Stops at the first failing one:
    // the returned list then ends with that failure. An explicit transaction left open by a
    // failure is rolled back.
    std::vector<PgResult> pipeline(const std::vector<PgStatement>& statements);
    // Runs a script of several statements without parameters (simple protocol).
    PgResult execScript(const QByteArray& sql);

    PGconn* raw() const { return m_conn; }

private:
    QByteArray m_conninfo;
    PGconn* m_conn = nullptr;
};

} // namespace halvio::backend
