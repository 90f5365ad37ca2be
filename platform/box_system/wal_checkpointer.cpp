#include "platform/box_system/wal_checkpointer.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcCheckpoint, "halvio.store.checkpoint")

namespace {

constexpr int kPasses = 4;

void checkpoint(const QString& filePath, const QString& connectionName) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
        // Read-write without creating: a box removed meanwhile is not made anew.
        db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"_s);
        db.setDatabaseName(QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded) +
                           u"?mode=rw"_s);
        if (db.open()) {
            QSqlQuery q(db);
            // Passive: the box's own connection goes on writing meanwhile. Pages it wrote
            // during a pass are copied by the next, so that the journal can start over.
            for (int pass = 0; pass < kPasses; ++pass) {
                if (!q.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s) || !q.next()) {
                    qCWarning(lcCheckpoint) << "box checkpoint failed:" << q.lastError().text();
                    break;
                }
                // Columns: busy, pages in the journal, pages copied back.
                const bool done = q.value(1).toInt() == q.value(2).toInt();
                q.finish();
                if (done)
                    break;
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace

WalCheckpointer::WalCheckpointer(QString filePath, QString connectionName)
    : m_filePath(std::move(filePath))
    , m_connectionName(std::move(connectionName) + u"_checkpoint"_s) {}

WalCheckpointer::~WalCheckpointer() {
    wait();
}

void WalCheckpointer::written(qsizetype length) {
    ++m_writes;
    m_characters += length;
    if (m_writes >= kWrites || m_characters >= kCharacters)
        start();
}

void WalCheckpointer::wait() {
    if (m_thread)
        m_thread->wait();
}

void WalCheckpointer::start() {
    // One at a time: the next write after it ends starts the next one.
    if (m_thread && !m_thread->isFinished())
        return;
    m_writes = 0;
    m_characters = 0;
    m_thread.reset(QThread::create(checkpoint, m_filePath, m_connectionName));
    m_thread->start(QThread::LowPriority);
}

} // namespace halvio
