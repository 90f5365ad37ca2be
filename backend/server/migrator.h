#pragma once

#include <QString>
#include <QStringList>

namespace halvio::backend {

class PgConnection;

// Applies NNN_*.sql (and NNNN_*.sql) files in the order of their numbers, each in its own
// transaction, and records them with their SHA-256 in halvio_meta.schema_migrations. A file changed
// after it was applied stops the start with an error.
class Migrator {
public:
    enum class Result { Ok, Changed, Failed };

    explicit Migrator(PgConnection& admin);

    // `prefix` keeps versions from different folders apart ("" for backend/schema).
    Result apply(const QString& dir, const QString& prefix, QString* error);
    // Runs every *.sql of `dir` as a script, each in a transaction, every time (seed data).
    bool runAll(const QString& dir, QString* error);

    QStringList applied() const { return m_applied; }

private:
    PgConnection& m_db;
    QStringList m_applied;
};

} // namespace halvio::backend
