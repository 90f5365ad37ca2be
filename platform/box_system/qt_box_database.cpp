#include "platform/box_system/qt_box_database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace halvio {

QtBoxDatabase::QtBoxDatabase(const QString& filePath, const QString& connectionName)
    : m_connectionName(connectionName)
    , m_db(QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName))
    , m_checkpointer(filePath, connectionName) {
    m_db.setDatabaseName(filePath);
    if (!m_db.open()) {
        fail(m_db.lastError());
        return;
    }
    QSqlQuery q(m_db);
    // WAL with full sync: a committed put is on disk before put() returns. A value is read and
    // written whole by its key, so the page cache need hold little more than the tree's upper
    // pages and one value's pages; the file's pages stay in the system's cache. SQLite's default
    // (2,000 KiB) kept copies of pages long since read for as long as the program ran. The
    // journal is copied back from a thread of the checkpointer's; SQLite's own checkpoint, in
    // the commit that passes its limit, is left as a bound should that thread fall behind.
    const bool pragmas =
        q.exec(u"PRAGMA journal_mode=WAL"_s) && q.exec(u"PRAGMA synchronous=FULL"_s) &&
        q.exec(u"PRAGMA busy_timeout=5000"_s) && q.exec(u"PRAGMA cache_size=-256"_s) &&
        q.exec(u"PRAGMA wal_autocheckpoint="_s % QString::number(WalCheckpointer::kSqliteBound));
    if (!pragmas) {
        fail(q.lastError());
        q.finish();
        m_db.close();
    }
}

QtBoxDatabase::~QtBoxDatabase() {
    m_checkpointer.wait();
    m_db.close();
    // The registry refuses to drop a connection that a handle still holds.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool QtBoxDatabase::isOpen() const {
    return m_db.isOpen();
}

bool QtBoxDatabase::fail(const QSqlError& error) {
    m_lastError = error.text();
    return false;
}

std::optional<int> QtBoxDatabase::schemaVersion() {
    QSqlQuery q(m_db);
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next()) {
        fail(q.lastError());
        return std::nullopt;
    }
    return q.value(0).toInt();
}

bool QtBoxDatabase::migrate(int version, const QStringList& statements) {
    if (!m_db.transaction())
        return fail(m_db.lastError());
    QSqlQuery q(m_db);
    bool ok = true;
    for (const QString& statement : statements) {
        ok = q.exec(statement);
        if (!ok)
            break;
    }
    // A pragma takes no bound value; the version is a number this side formats.
    ok = ok && q.exec(u"PRAGMA user_version = "_s % QString::number(version));
    if (!ok) {
        fail(q.lastError());
        q.finish();
        m_db.rollback();
        return false;
    }
    q.finish();
    if (!m_db.commit()) {
        fail(m_db.lastError());
        m_db.rollback();
        return false;
    }
    return true;
}

bool QtBoxDatabase::get(const QString& key, std::optional<QString>& text) {
    text.reset();
    QSqlQuery q(m_db);
    q.prepare(u"SELECT value FROM entries WHERE key = ?"_s);
    q.addBindValue(key);
    if (!q.exec())
        return fail(q.lastError());
    if (q.next())
        text = q.value(0).toString();
    return true;
}

bool QtBoxDatabase::put(const QString& key, const QString& text) {
    QSqlQuery q(m_db);
    q.prepare(u"INSERT INTO entries (key, value) VALUES (?, ?) "
              u"ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s);
    q.addBindValue(key);
    q.addBindValue(text);
    if (!q.exec())
        return fail(q.lastError());
    m_checkpointer.written(key.size() + text.size());
    return true;
}

bool QtBoxDatabase::putWithoutSync(const QString& key, const QString& text) {
    QSqlQuery q(m_db);
    // In WAL mode a NORMAL commit is written to the journal without waiting for it; the next
    // full commit syncs it with its own.
    q.exec(u"PRAGMA synchronous=NORMAL"_s);
    const bool stored = put(key, text);
    q.exec(u"PRAGMA synchronous=FULL"_s);
    return stored;
}

bool QtBoxDatabase::remove(const QString& key) {
    QSqlQuery q(m_db);
    q.prepare(u"DELETE FROM entries WHERE key = ?"_s);
    q.addBindValue(key);
    return q.exec() || fail(q.lastError());
}

bool QtBoxDatabase::contains(const QString& key) {
    QSqlQuery q(m_db);
    q.prepare(u"SELECT 1 FROM entries WHERE key = ?"_s);
    q.addBindValue(key);
    if (!q.exec())
        return fail(q.lastError());
    return q.next();
}

QStringList QtBoxDatabase::keys() {
    QStringList out;
    QSqlQuery q(m_db);
    if (!q.exec(u"SELECT key FROM entries ORDER BY key"_s)) {
        fail(q.lastError());
        return out;
    }
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

bool QtBoxDatabase::clear() {
    QSqlQuery q(m_db);
    return q.exec(u"DELETE FROM entries"_s) || fail(q.lastError());
}

} // namespace halvio
