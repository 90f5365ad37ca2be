#pragma once

#include "platform/box_system/wal_checkpointer.h"
#include "platform/store/box_database_system.h"

#include <QSqlDatabase>

class QSqlError;

namespace halvio {

// One box file as a Qt SQL connection of its own (QSQLITE). Keys and values travel as bound
// parameters only.
class QtBoxDatabase : public BoxDatabaseSystem::Database {
public:
    QtBoxDatabase(const QString& filePath, const QString& connectionName);
    ~QtBoxDatabase() override;
    QtBoxDatabase(const QtBoxDatabase&) = delete;
    QtBoxDatabase& operator=(const QtBoxDatabase&) = delete;

    bool isOpen() const override;
    QString lastError() const override { return m_lastError; }
    std::optional<int> schemaVersion() override;
    bool migrate(int version, const QStringList& statements) override;
    bool get(const QString& key, std::optional<QString>& text) override;
    bool put(const QString& key, const QString& text) override;
    bool putWithoutSync(const QString& key, const QString& text) override;
    bool remove(const QString& key) override;
    bool contains(const QString& key) override;
    QStringList keys() override;
    bool clear() override;

private:
    // Keeps the reason and returns false.
    bool fail(const QSqlError& error);

    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_lastError;
    WalCheckpointer m_checkpointer;
};

} // namespace halvio
