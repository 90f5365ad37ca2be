/*
 * Turns PostgreSQL notifications into changed() signals, driven by the event loop. connectNow()
 * opens the connection, subscribes and attaches a socket notifier, which calls readNotifications()
 * when data arrives. When connecting fails or the connection is lost, drop() clears the state and
 * the timer tries again until it succeeds.
 */
#include "backend/server/realtime_change_feed.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSocketNotifier>

Q_DECLARE_LOGGING_CATEGORY(lcRealtime)

namespace halvio::backend {

RealtimeChangeFeed::RealtimeChangeFeed(QByteArray connInfo, QObject* parent)
    : QObject(parent)
    , m_connInfo(std::move(connInfo)) {
    // Fires every second until connectNow() succeeds, which stops it.
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (connectNow())
            m_retry.stop();
    });
}

RealtimeChangeFeed::~RealtimeChangeFeed() {
    drop();
}

void RealtimeChangeFeed::start() {
    if (!connectNow())
        m_retry.start();
}

// Can be called in any state, also twice. The notifier goes before PQfinish() because it watches
// the socket that call closes.
void RealtimeChangeFeed::drop() {
    delete m_notifier;
    m_notifier = nullptr;
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

// Blocks the thread while connecting. On failure nothing half-open remains, so m_conn is either
// null or a listening connection.
bool RealtimeChangeFeed::connectNow() {
    drop();
    m_conn = PQconnectdb(m_connInfo.constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        qCWarning(lcRealtime) << "change feed cannot connect:" << PQerrorMessage(m_conn);
        drop();
        return false;
    }
    PGresult* r = PQexec(m_conn, "LISTEN realtime_changes");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) {
        drop();
        return false;
    }
    // Rows spilled while nobody listened are of no use to anyone any more.
    PQclear(PQexec(m_conn, "delete from realtime.change_spill"));
    m_notifier = new QSocketNotifier(PQsocket(m_conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RealtimeChangeFeed::readNotifications);
    return true;
}

// Deletes the stored row and reads its payload in one statement, so a change is fetched once. A
// missing row or failed query gives an empty object, which the caller skips.
QJsonObject RealtimeChangeFeed::unspill(qint64 id) {
    const QByteArray text = QByteArray::number(id);
    const char* values[] = {text.constData()};
    PGresult* r =
        PQexecParams(m_conn, "delete from realtime.change_spill where id = $1 returning payload", 1,
                     nullptr, values, nullptr, nullptr, 0);
    QJsonObject out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
        out = QJsonDocument::fromJson(QByteArray(PQgetvalue(r, 0, 0))).object();
    PQclear(r);
    return out;
}

void RealtimeChangeFeed::readNotifications() {
    if (!m_conn)
        return;
    if (!PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK) {
        qCWarning(lcRealtime) << "change feed connection lost; reconnecting";
        drop();
        m_retry.start();
        return;
    }
    // The queue is emptied first, since unspill() runs queries on this same connection.
    QList<QJsonObject> changes;
    while (PGnotify* n = PQnotifies(m_conn)) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray(n->extra)).object();
        PQfreemem(n);
        changes << o;
    }
    for (QJsonObject o : changes) {
        if (o.contains(QLatin1String("spill")))
            o = unspill(o.value(QLatin1String("spill")).toInteger());
        if (!o.isEmpty())
            Q_EMIT changed(o);
    }
}

} // namespace halvio::backend
