/*
 * Brings a database up to date from a folder of SQL files. apply() first makes sure its
 * bookkeeping table exists and takes a database-wide lock, then walks the files in order, skipping
 * recorded ones whose checksum still matches and running each other one in the same transaction as
 * its record. runAll() shares the file listing but keeps no record, so its files run on every
 * call. Both stop at the first failure they detect and leave the files committed before it in
 * place.
 */
#include "backend/server/migrator.h"

#include "backend/server/pg_connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace halvio::backend {

namespace {

// Numbered files in the order of their numbers (a four-digit number comes after 999, not
// between 104 and 105 as by name), then by name.
QStringList sqlFiles(const QString& dir, bool numbered) {
    // Fewer than three digits do not match: 12_a.sql is left out of a numbered listing, 012_a.sql
    // is taken.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{3,})_[A-Za-z0-9_\\-]+\\.sql$"));
    QList<std::pair<qulonglong, QString>> found;
    for (const QString& name :
         QDir(dir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = pattern.match(name);
        // In an unnumbered listing a name without a number gets key 0, so it sorts before
        // 001_a.sql.
        if (!numbered || m.hasMatch())
            found.append({m.hasMatch() ? m.captured(1).toULongLong() : 0, name});
    }
    std::stable_sort(found.begin(), found.end());
    QStringList out;
    for (const auto& entry : found)
        out.append(entry.second);
    return out;
}

QString describe(const PgResult& r) {
    QString s = r.message();
    if (!r.detail().isEmpty())
        s += QStringLiteral(" (") + r.detail() + QLatin1Char(')');
    return s;
}

} // namespace

Migrator::Migrator(PgConnection& admin)
    : m_db(admin) {}

Migrator::Result Migrator::apply(const QString& dir, const QString& prefix, QString* error) {
    // Needs execScript(), because exec() uses the extended protocol, which takes a single
    // statement. The "if not exists" clauses let this run again at every start.
    PgResult r = m_db.execScript("create schema if not exists halvio_meta;"
                                 "revoke all on schema halvio_meta from public;"
                                 "create table if not exists halvio_meta.schema_migrations ("
                                 "  version text primary key, checksum text not null,"
                                 "  applied_at timestamptz not null default now());");
    if (!r.ok()) {
        *error = QStringLiteral("cannot create the migrations table: ") + describe(r);
        return Result::Failed;
    }
    // One migrating server at a time per database.
    m_db.exec("select pg_advisory_lock(7210531)");
    // The advisory lock belongs to the session, not to a transaction, so rolling back a migration
    // does not release it. This guard does, on every return below.
    struct Unlock {
        PgConnection& db;
        ~Unlock() { db.exec("select pg_advisory_unlock(7210531)"); }
    } unlock{m_db};

    for (const QString& name : sqlFiles(dir, true)) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(f.fileName());
            return Result::Failed;
        }
        // The checksum covers the raw bytes, so even a changed comment or line ending counts as a
        // change.
        const QByteArray sql = f.readAll();
        const QByteArray sum = QCryptographicHash::hash(sql, QCryptographicHash::Sha256).toHex();
        // The file name is part of the key: a renamed migration counts as new and runs again.
        const QByteArray version = (prefix + name).toUtf8();
        PgResult known = m_db.exec(
            "select checksum from halvio_meta.schema_migrations where version = $1", {version});
        if (!known.ok()) {
            *error = describe(known);
            return Result::Failed;
        }
        if (known.rows() > 0) {
            if (known.value(0, 0) != sum) {
                *error =
                    QStringLiteral("migration %1 was changed after it was applied "
                                   "(recorded sha256 %2, file has %3); add a new migration instead")
                        .arg(QString::fromUtf8(version), QString::fromLatin1(known.value(0, 0)),
                             QString::fromLatin1(sum));
                return Result::Changed;
            }
            continue;
        }
        // The script and its record commit together, so a failed script leaves neither. A script
        // with a commit of its own would break this.
        PgResult b = m_db.exec("begin");
        PgResult run = m_db.execScript(sql);
        if (!run.ok()) {
            // Until the rollback, PostgreSQL refuses further commands in the failed transaction,
            // the unlock included.
            m_db.exec("rollback");
            *error = QStringLiteral("migration %1 failed: %2")
                         .arg(QString::fromUtf8(version), describe(run));
            return Result::Failed;
        }
        PgResult rec = m_db.exec(
            "insert into halvio_meta.schema_migrations(version, checksum) values ($1, $2)",
            {version, sum});
        // PostgreSQL answers a commit in a failed transaction with a plain rollback and no error,
        // so the insert's result must be checked as well.
        PgResult c = m_db.exec("commit");
        if (!rec.ok() || !c.ok()) {
            m_db.exec("rollback");
            *error = QStringLiteral("migration %1 could not be recorded: %2")
                         .arg(QString::fromUtf8(version), describe(rec.ok() ? c : rec));
            return Result::Failed;
        }
        // Lists just the versions this object committed, not those found already recorded.
        m_applied.append(QString::fromUtf8(version));
    }
    return Result::Ok;
}

// Takes names without a number too. As each file runs every time, its statements must tolerate
// rows that already exist.
bool Migrator::runAll(const QString& dir, QString* error) {
    for (const QString& name : sqlFiles(dir, false)) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(f.fileName());
            return false;
        }
        m_db.exec("begin");
        PgResult run = m_db.execScript(f.readAll());
        if (!run.ok()) {
            m_db.exec("rollback");
            *error = QStringLiteral("%1 failed: %2").arg(name, describe(run));
            return false;
        }
        m_db.exec("commit");
    }
    return true;
}

} // namespace halvio::backend
