/*
 * Sets up and runs a PostgreSQL cluster by calling its command-line tools as child processes.
 * start() first settles the folder, creates the cluster when the folder holds none, rewrites the
 * settings, and then starts the server or joins one already running. When the process is root,
 * run() switches each tool to the postgres user, while the ownership changes are made directly as
 * root. The folder chosen in start() serves as data directory and socket directory alike, so
 * connInfo() and stop() depend on that choice.
 */
#include "backend/server/postgres_cluster.h"

#include "backend/server/server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace halvio::backend {

namespace {
constexpr int kPort = 5432; // only names the socket file; no TCP listener
// PostgreSQL names its socket file after the port. Only the length matters here, 14 characters,
// for the path limit checked in choosePgDir().
const QString kSocketFile = QStringLiteral("/.s.PGSQL.5432");

// Quotes a value for postgresql.conf, where a quote inside a string is doubled: it's becomes
// 'it''s'.
QString quoteConf(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}
} // namespace

// The root check is made once, here; initdb and the server refuse to run as root, so run() then
// goes through runuser.
PostgresCluster::PostgresCluster(QString dataDir)
    : m_dataDir(std::move(dataDir))
    , m_asPostgresUser(geteuid() == 0) {}

PostgresCluster::~PostgresCluster() {
    stop();
}

QString PostgresCluster::binDir() {
    const QByteArray env = qgetenv("HALVIO_PG_BIN");
    return env.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin")
                         : QString::fromLocal8Bit(env);
}

// Runs one tool to its end and returns true only for a normal exit with code 0. `output` may be
// null; otherwise it gets the trimmed text, or the start error when the program could not be
// launched.
bool PostgresCluster::run(const QString& program, const QStringList& args, QString* output,
                          int timeoutMs) {
    QProcess p;
    // Tools report errors on stderr; merging puts that text into `output`, where start() takes its
    // messages from.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The postgres user may be unable to enter the caller's current directory, so the child starts
    // in the temp folder.
    p.setWorkingDirectory(QDir::tempPath());
    if (m_asPostgresUser) {
        // The "--" ends runuser's own options, so flags such as -D reach the program.
        QStringList all{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                        program};
        all += args;
        p.start(QStringLiteral("runuser"), all);
    } else {
        p.start(program, args);
    }
    if (!p.waitForStarted(10000)) {
        if (output)
            *output = p.errorString();
        return false;
    }
    // A tool that reads its input gets end-of-file instead of waiting until the timeout.
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sets m_pgDir, which everything else builds on, so it has to run first. Without root it is simply
// <data>/pg.
bool PostgresCluster::choosePgDir(QString* error) {
    QDir().mkpath(m_dataDir);
    m_pgDir = QDir(m_dataDir).absoluteFilePath(QStringLiteral("pg"));
    if (!m_asPostgresUser)
        return true;
    // The postgres user must reach the cluster folder and the socket path must stay short.
    // Otherwise (a home folder it cannot enter, a long path) the cluster lives under
    // /var/lib/halvio-backend and <data>/pg is a link to it.
    QFile::setPermissions(m_dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                         QFileDevice::ExeOther);
    // A link left by an earlier start settles the matter: its target is used again and the checks
    // below are skipped.
    const QFileInfo link(m_pgDir);
    if (link.isSymLink()) {
        m_pgDir = link.symLinkTarget();
        return true;
    }
    // The write test goes through run() and so is made as postgres, since root would pass it
    // almost anywhere. The length test allows a folder of at most 85 characters (85 + 14 = 99), as
    // unix socket paths have a small fixed limit.
    auto usable = [&](const QString& dir) {
        QString out;
        return (m_pgDir.size() + kSocketFile.size() < 100) &&
               run(QStringLiteral("/usr/bin/test"), {QStringLiteral("-w"), dir}, &out, 10000);
    };
    QDir().mkpath(m_pgDir);
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_pgDir});
    QFile::setPermissions(m_pgDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (usable(m_pgDir))
        return true;
    // The link needs this name free. Only an empty folder is removed; one with content stays, and
    // creating the link then fails with the error below.
    if (QDir(m_pgDir).isEmpty())
        QDir().rmdir(m_pgDir);
    // Derived from the absolute path, so one data folder finds the same cluster at each start
    // while different folders get different names.
    const QByteArray hash =
        QCryptographicHash::hash(QDir(m_dataDir).absolutePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    const QString alt = QStringLiteral("/var/lib/halvio-backend/") + QString::fromLatin1(hash);
    QDir().mkpath(alt);
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), alt});
    QFile::setPermissions(alt,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFile::link(alt, m_pgDir) && !QFileInfo(m_pgDir).isSymLink()) {
        *error =
            QStringLiteral("cannot place the database cluster (tried %1 and %2)").arg(m_pgDir, alt);
        return false;
    }
    m_pgDir = alt;
    return true;
}

bool PostgresCluster::start(QString* error) {
    if (!choosePgDir(error))
        return false;
    const QString bin = binDir();
    QString out;
    // initdb writes PG_VERSION, so its presence marks an existing cluster that must not be
    // initialized again.
    if (!QFile::exists(m_pgDir + QStringLiteral("/PG_VERSION"))) {
        if (!run(bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), m_pgDir, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                  QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=reject"),
                  QStringLiteral("--no-sync")},
                 &out)) {
            *error = QStringLiteral("initdb failed: %1").arg(out);
            return false;
        }
        QFile conf(m_pgDir + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append)) {
            *error = QStringLiteral("cannot extend postgresql.conf");
            return false;
        }
        // Appended once, right after initdb. For a repeated setting PostgreSQL takes the last one,
        // so halvio.conf at the end overrides the defaults above it.
        conf.write("\ninclude_if_exists 'halvio.conf'\n");
    }
    // Rewritten at every start: the folder may have moved.
    {
        const QString confPath = m_pgDir + QStringLiteral("/halvio.conf");
        QFile conf(confPath);
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = QStringLiteral("cannot write %1").arg(confPath);
            return false;
        }
        // With synchronous_commit off, a commit returns before its log reaches the disk: a crash
        // can lose the latest transactions but does not corrupt the data.
        const QString text = QStringLiteral("listen_addresses = ''\n"
                                            "port = %1\n"
                                            "unix_socket_directories = %2\n"
                                            "unix_socket_permissions = 0700\n"
                                            "max_connections = 100\n"
                                            "shared_buffers = 64MB\n"
                                            "synchronous_commit = off\n"
                                            "log_min_messages = warning\n"
                                            "log_min_error_statement = panic\n")
                                 .arg(kPort)
                                 .arg(quoteConf(m_pgDir));
        conf.write(text.toUtf8());
        // Closing flushes the text, so the server started below reads a complete file.
        conf.close();
        if (m_asPostgresUser)
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("postgres:postgres"), confPath});
    }
    // A server left over from a run that was killed keeps serving this folder: reuse it.
    if (!run(bin + QStringLiteral("/pg_ctl"),
             {QStringLiteral("status"), QStringLiteral("-D"), m_pgDir}, &out, 10000)) {
        // pg_ctl itself gives up after 60 seconds; the 90 seconds for run() leave it time to
        // report that.
        if (!run(bin + QStringLiteral("/pg_ctl"),
                 {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"),
                  QStringLiteral("60"), QStringLiteral("-D"), m_pgDir, QStringLiteral("-l"),
                  m_pgDir + QStringLiteral("/server.log")},
                 &out, 90000)) {
            *error = QStringLiteral("PostgreSQL did not start: %1 (see %2/server.log)")
                         .arg(out, m_pgDir);
            return false;
        }
    }
    // Set before the wait, so stop() also ends a server that never becomes ready, and likewise a
    // reused one.
    m_started = true;
    // Wait until connections are accepted (pg_ctl -w already did; a reused server may be
    // still recovering).
    for (int i = 0; i < 100; ++i) {
        // Up to 100 tries with 100 ms between them, about 10 seconds of pauses plus the time the
        // probes take.
        if (run(bin + QStringLiteral("/pg_isready"),
                {QStringLiteral("-q"), QStringLiteral("-h"), m_pgDir, QStringLiteral("-p"),
                 QString::number(kPort)},
                nullptr, 10000))
            return true;
        QThread::msleep(100);
    }
    *error = QStringLiteral("PostgreSQL does not accept connections");
    return false;
}

// Does nothing unless start() got as far as a running server. The flag is cleared first, so the
// destructor does not repeat an explicit stop, even a failed one.
void PostgresCluster::stop() {
    if (!m_started)
        return;
    m_started = false;
    QString out;
    // Fast mode rolls back open transactions and disconnects clients instead of waiting for them
    // to leave.
    if (!run(binDir() + QStringLiteral("/pg_ctl"),
             {QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-m"),
              QStringLiteral("fast"), QStringLiteral("-D"), m_pgDir},
             &out, 60000))
        qCWarning(lcBackend) << "stopping PostgreSQL failed:" << out;
}

QByteArray PostgresCluster::connInfo(const QString& user, const QString& database) const {
    // Quotes a libpq connection value. Backslashes go first, or those added before quotes would be
    // doubled too: o'b\c becomes 'o\'b\\c'.
    auto q = [](const QString& v) -> QString {
        QString s = v;
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    };
    // libpq takes a host that begins with a slash as the socket directory, and the port then
    // selects the file in it.
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4 application_name=halvio-backend")
        .arg(q(m_pgDir))
        .arg(kPort)
        .arg(q(user), q(database))
        .toUtf8();
}

} // namespace halvio::backend
