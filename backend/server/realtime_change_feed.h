#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <libpq-fe.h>

class QSocketNotifier;

namespace halvio::backend {

// The LISTEN side of the change triggers: one libpq connection of its own on the server
// thread, reconnecting when lost. Each notification becomes one change object
// {schema, table, type, commit_timestamp, new, old}; spilled ones are fetched by id.
class RealtimeChangeFeed : public QObject {
    Q_OBJECT
public:
    explicit RealtimeChangeFeed(QByteArray connInfo, QObject* parent = nullptr);
    ~RealtimeChangeFeed() override;

    void start();

Q_SIGNALS:
    void changed(const QJsonObject& change);

private:
    bool connectNow();
    void drop();
    void readNotifications();
    QJsonObject unspill(qint64 id);

    QByteArray m_connInfo;
    PGconn* m_conn = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_retry;
};

} // namespace halvio::backend
