/*
 * Loads the exposed schemas at start and reloads them when Postgres notifications arrive on its
 * one connection. A socket notifier wakes the event loop, each wake-up that finds notifications
 * restarts a debounce timer, and its timeout reloads. When the connection is lost, a 2-second
 * timer takes over until the database answers again.
 */
#include "backend/server/schema_watcher.h"

#include "backend/server/schema_cache.h"
#include "backend/server/server.h"

namespace halvio::backend {

SchemaWatcher::SchemaWatcher(QByteArray adminConnInfo, QObject* parent)
    : QObject(parent)
    , m_conn(std::move(adminConnInfo)) {
    // Each start() on a running timer moves its deadline: notifications at 0, 30 and 60 ms give
    // one reload at about 110 ms.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(50);
    connect(&m_debounce, &QTimer::timeout, this, &SchemaWatcher::reload);
    m_retry.setInterval(2000);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_conn.ensure()) {
            // LISTEN ends with its session, so it is issued anew, and before the reload, so that
            // DDL run in between still notifies.
            m_retry.stop();
            listen();
            reload();
        }
    });
}

bool SchemaWatcher::start(QString* error) {
    if (!m_conn.ensure()) {
        *error = m_conn.errorMessage();
        return false;
    }
    if (!SchemaCache::loadExposed(m_conn, error))
        return false;
    listen();
    return true;
}

void SchemaWatcher::listen() {
    m_conn.exec("listen halvio_schema_reload");
    m_notifier = std::make_unique<QSocketNotifier>(PQsocket(m_conn.raw()), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SchemaWatcher::onReadable);
}

void SchemaWatcher::onReadable() {
    if (!PQconsumeInput(m_conn.raw())) {
        // Connection lost: stop watching the dead socket and retry in the background.
        m_notifier.reset();
        m_retry.start();
        return;
    }
    bool any = false;
    while (PGnotify* n = PQnotifies(m_conn.raw())) {
        any = true;
        PQfreemem(n);
    }
    if (any)
        m_debounce.start();
}

void SchemaWatcher::reload() {
    QString error;
    if (!SchemaCache::loadExposed(m_conn, &error))
        qCWarning(lcBackend) << "schema reload failed:" << error;
}

} // namespace halvio::backend
