#pragma once

#include "backend/server/pg_connection.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace halvio::backend {

// Keeps SchemaCache::current() fresh: listens for the notification the DDL event trigger
// sends and reloads the cache shortly after (several DDL statements give one reload).
class SchemaWatcher : public QObject {
    Q_OBJECT
public:
    explicit SchemaWatcher(QByteArray adminConnInfo, QObject* parent = nullptr);

    // Loads the cache now and starts listening; false when the database is unreachable.
    bool start(QString* error);

private:
    void onReadable();
    void reload();
    void listen();

    PgConnection m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_debounce;
    QTimer m_retry;
};

} // namespace halvio::backend
