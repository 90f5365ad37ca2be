#pragma once

#include <QByteArray>
#include <QString>

namespace halvio::backend {

// A private PostgreSQL 15 cluster in a data folder, reachable only through a unix socket in
// that folder (no TCP port, so several instances never collide). Run as the `postgres`
// system user when the server itself runs as root.
class PostgresCluster {
public:
    explicit PostgresCluster(QString dataDir);
    ~PostgresCluster();

    // initdb on first use, then start and wait until it accepts connections.
    bool start(QString* error);
    void stop();

    QString pgDir() const { return m_pgDir; }
    // libpq connection string for `user` to `database` over the socket.
    QByteArray connInfo(const QString& user, const QString& database) const;

    static QString binDir();

private:
    bool run(const QString& program, const QStringList& args, QString* output,
             int timeoutMs = 120000);
    bool choosePgDir(QString* error);

    QString m_dataDir;
    QString m_pgDir;
    bool m_asPostgresUser = false;
    bool m_started = false;
};

} // namespace halvio::backend
