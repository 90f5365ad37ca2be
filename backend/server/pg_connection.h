#pragma once

#include "backend/server/pg_result.h"

#include <QByteArray>
#include <QHash>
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
    // failure is rolled back. Statements are prepared on first use and kept (up to
    // statementCacheSize() per connection), so PostgreSQL parses and plans a repeated
    // statement once.
    std::vector<PgResult> pipeline(const std::vector<PgStatement>& statements);
    // How lists sent in one round trip end.
    enum class Lists {
        // Each list a transaction of its own.
        OwnTransactions,
        // Read-only lists in the one transaction up to the round's sync, without a block of
        // their own (two statements fewer a list): a setting one list makes local stays for
        // the next, so each list must first set every setting a later list reads.
        SharedReadTransaction,
    };
    // Several such lists in one round trip: a failure ends only its own list (the lists after
    // it, which it kept from running, are sent again). The results come back list by list. A
    // list must not begin or end a transaction of its own.
    std::vector<std::vector<PgResult>>
    pipelineEach(const std::vector<std::vector<PgStatement>>& segments,
                 Lists lists = Lists::OwnTransactions);
    // 0 turns the prepared-statement cache off.
    void setStatementCacheSize(int size);
    int statementCacheSize() const { return m_cacheSize; }
    int preparedCount() const { return int(m_prepared.size()); }
    static constexpr int kDefaultStatementCacheSize = 256;
    // Longer statements (bulk writes) are sent unprepared.
    static constexpr qsizetype kMaxPreparedSql = 32 * 1024;
    // Runs a script of several statements without parameters (simple protocol).
    PgResult execScript(const QByteArray& sql);

    PGconn* raw() const { return m_conn; }

private:
    std::vector<std::vector<PgResult>>
    run(const std::vector<const std::vector<PgStatement>*>& segments, Lists lists);
    std::vector<std::vector<PgResult>>
    runSegments(const std::vector<const std::vector<PgStatement>*>& segments, bool prepared,
                Lists lists);
    void forgetPrepared();

    QByteArray m_conninfo;
    PGconn* m_conn = nullptr;
    int m_cacheSize = kDefaultStatementCacheSize;
    QHash<QByteArray, QByteArray> m_prepared; // statement text -> prepared name
    quint64 m_nextName = 0;
};

} // namespace halvio::backend
