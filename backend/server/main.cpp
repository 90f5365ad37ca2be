// halvio-backend: the local stand-in of the hosted backend on one port.
#include "backend/server/auth_attempt_limit.h"
#include "backend/server/auth_password.h"
#include "backend/server/main_folders.h"
#include "backend/server/migrator.h"
#include "backend/server/pg_conn_info.h"
#include "backend/server/pg_connection.h"
#include "backend/server/postgres_cluster.h"
#include "backend/server/server.h"
#include "backend/server/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace halvio::backend;

namespace {

// Each stage of starting up has its own code, so a script that runs the program can tell what
// failed. ExitUsage also covers a data folder or settings that cannot be set up.
enum Exit {
    ExitOk = 0,
    ExitUsage = 1,
    ExitDatabase = 2,
    ExitChanged = 3,
    ExitListen = 4,
    ExitMigration = 5
};

// The handler writes to [1] and the event loop reads from [0]. They are global because a signal
// handler is given no context of its own.
int g_signalFd[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed; quitting
// Qt from here would not be. The unused result is kept only to quiet the compiler.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd[1], &c, 1);
}

bool writeClientConfig(const QString& path, const QString& url, const QByteArray& anonKey) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so a reader sees the old file
    // or the whole new one. If a step fails, the old file stays.
    QSaveFile f(path);
    const QJsonObject o{{QStringLiteral("url"), url},
                        {QStringLiteral("anon_key"), QString::fromLatin1(anonKey)},
                        {QStringLiteral("local"), true}};
    // The order matters: permissions are narrowed to the owner before the key is written, so its
    // content is not there under wider ones.
    return f.open(QIODevice::WriteOnly) &&
           f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           f.write(QJsonDocument(o).toJson()) >= 0 && f.commit();
}

} // namespace

int main(int argc, char** argv) {
    // Qt's own event loop, not GLib's: GLib wakes its loop with an extra write and read on
    // every socket notifier switched on, which on a busy server is three system calls a request
    // of the twelve it makes.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // The event dispatcher is chosen while this object is built, so the variable has to be set
    // before it. A value already in the environment is kept.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvio-backend"));

    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Local backend: REST, auth, storage, realtime and functions on one port."));
    cli.addHelpOption();
    const QCommandLineOption dataDirOpt(
        QStringLiteral("data-dir"),
        QStringLiteral("Data folder (database cluster, settings, files)."), QStringLiteral("DIR"));
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("HTTP port on 127.0.0.1 (0 = any free one)."),
                                     QStringLiteral("PORT"), QStringLiteral("54321"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Load the demo data."));
    const QCommandLineOption dbUrlOpt(
        QStringLiteral("db-url"), QStringLiteral("Use this database instead of a private cluster."),
        QStringLiteral("URL"));
    const QCommandLineOption clientConfigOpt(
        QStringLiteral("write-client-config"),
        QStringLiteral("Write {url, anon_key, local} for the application once serving."),
        QStringLiteral("FILE"));
    const QCommandLineOption schemaDirOpt(QStringLiteral("schema-dir"),
                                          QStringLiteral("Migrations folder."),
                                          QStringLiteral("DIR"), builtSchemaDir());
    const QCommandLineOption seedDirOpt(QStringLiteral("seed-dir"), QStringLiteral("Seed folder."),
                                        QStringLiteral("DIR"), builtSeedDir());
    const QCommandLineOption extraOpt(
        QStringLiteral("extra-migrations"),
        QStringLiteral("Further migrations folder, applied after the schema (tests)."),
        QStringLiteral("DIR"));
    const QCommandLineOption workersOpt(
        QStringLiteral("workers"),
        QStringLiteral("Worker threads (each with its own database connection)."),
        QStringLiteral("N"));
    const QCommandLineOption httpThreadsOpt(
        QStringLiteral("http-threads"),
        QStringLiteral("Threads reading and answering HTTP connections on the one port."),
        QStringLiteral("N"));
    const QCommandLineOption dbSchemasOpt(
        QStringLiteral("db-schemas"),
        QStringLiteral("Schemas REST serves, comma-separated; the first is the default."),
        QStringLiteral("LIST"));
    const QCommandLineOption statementCacheOpt(
        QStringLiteral("statement-cache"),
        QStringLiteral("Statements each database connection keeps prepared (0: none)."),
        QStringLiteral("N"));
    const QCommandLineOption unlimitedClientOpt(
        QStringLiteral("auth-unlimited-client"),
        QStringLiteral("A client address whose failed sign-ins never lock it (tests, where "
                       "every client is 127.0.0.1); addresses and accounts still lock."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption trustedProxyOpt(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("The address of a proxy in front of the server, whose forwarded-address "
                       "headers are believed (repeatable; adds to trusted_proxies)."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption hashOpsOpt(
        QStringLiteral("password-hash-ops"),
        QStringLiteral("Passes of new password hashes, at most the default (tests: 1)."),
        QStringLiteral("N"));
    const QCommandLineOption hashMemOpt(
        QStringLiteral("password-hash-mem-kib"),
        QStringLiteral("Memory of new password hashes in KiB, at most the default (tests: 8)."),
        QStringLiteral("KIB"));
    const QCommandLineOption liveUrlOpt(
        QStringLiteral("live-url"),
        QStringLiteral("Address of the live media server handed out with room tokens."),
        QStringLiteral("URL"));
    cli.addOptions({dataDirOpt, portOpt, seedOpt, dbUrlOpt, clientConfigOpt, schemaDirOpt,
                    seedDirOpt, extraOpt, workersOpt, httpThreadsOpt, dbSchemasOpt,
                    statementCacheOpt, unlimitedClientOpt, trustedProxyOpt, hashOpsOpt, hashMemOpt,
                    liveUrlOpt});
    // Prints the help or reports an unknown option and exits by itself, so the code below sees
    // only a command line that parsed.
    cli.process(app);

    if (!cli.isSet(dataDirOpt)) {
        qCritical("--data-dir is required");
        return ExitUsage;
    }
    bool portOk = false;
    // Text such as "abc" or "-1" clears portOk; 70000 parses but is over the range. The check also
    // makes the later cast to 16 bits lossless.
    const uint port = cli.value(portOpt).toUInt(&portOk);
    if (!portOk || port > 65535) {
        qCritical("--port must be a number from 0 to 65535");
        return ExitUsage;
    }
    // Made absolute so that later uses do not depend on the working directory. mkpath() also
    // succeeds when the folder exists.
    const QString dataDir = QDir(cli.value(dataDirOpt)).absolutePath();
    if (!QDir().mkpath(dataDir)) {
        qCritical("cannot create %s", qPrintable(dataDir));
        return ExitUsage;
    }

    QString error;
    Settings settings;
    // Stored settings are read first and the options applied on top, so the command line wins for
    // this run.
    if (!Settings::loadOrCreate(dataDir, &settings, &error)) {
        qCritical("%s", qPrintable(error));
        return ExitUsage;
    }
    // The media server of this run (the tests start one per run on a free port).
    if (cli.isSet(liveUrlOpt))
        settings.livekitUrl = cli.value(liveUrlOpt);
    if (cli.isSet(dbSchemasOpt) &&
        !Settings::parseSchemas(cli.value(dbSchemasOpt), &settings.dbSchemas)) {
        qCritical("--db-schemas must list schema names, e.g. public,extra");
        return ExitUsage;
    }
    if (cli.isSet(statementCacheOpt)) {
        bool ok = false;
        const int size = cli.value(statementCacheOpt).toInt(&ok);
        // 0 is a valid size and not an error, so the conversion result has to be tested
        // separately.
        if (!ok || size < 0 || size > 100000) {
            qCritical("--statement-cache must be a number from 0 to 100000");
            return ExitUsage;
        }
        settings.statementCacheSize = size;
    }

    QStringList unlimitedClients;
    for (const QString& a : cli.values(unlimitedClientOpt)) {
        // Parsing accepts only literal addresses, so a host name is refused.
        const QHostAddress address(a);
        if (address.isNull()) {
            qCritical("--auth-unlimited-client must be an IP address");
            return ExitUsage;
        }
        // The text is stored in Qt's normal form, so different spellings of one address become
        // equal: "0:0:0:0:0:0:0:1" turns into "::1".
        unlimitedClients << address.toString();
    }
    // This is set for the whole process, before the server and its threads exist.
    AuthAttemptLimit::setUnlimitedClients(unlimitedClients);
    for (const QString& a : cli.values(trustedProxyOpt)) {
        const QHostAddress address(a);
        if (address.isNull()) {
            qCritical("--trusted-proxy must be an IP address");
            return ExitUsage;
        }
        settings.trustedProxies << address.toString();
    }

    // Either option may be given alone; the other value then stays at its default. The flags start
    // as true because toULongLong() touches them only for an option that is set.
    if (cli.isSet(hashOpsOpt) || cli.isSet(hashMemOpt)) {
        bool opsOk = true;
        bool memOk = true;
        const unsigned long long ops = cli.isSet(hashOpsOpt)
                                           ? cli.value(hashOpsOpt).toULongLong(&opsOk)
                                           : AuthPassword::defaultOps();
        // The limit is compared in KiB before the value is multiplied by 1024, so a huge number
        // cannot wrap round to a small byte count.
        const unsigned long long memKib = cli.isSet(hashMemOpt)
                                              ? cli.value(hashMemOpt).toULongLong(&memOk)
                                              : AuthPassword::defaultMemBytes() / 1024;
        // Only ever lowered, and never below what the hash library accepts.
        if (!opsOk || !memOk || memKib > AuthPassword::defaultMemBytes() / 1024 ||
            !AuthPassword::lowerCost(ops, size_t(memKib) * 1024)) {
            // The smallest memory is rounded up to whole KiB and the largest down, so both printed
            // limits lie inside the range: a minimum of 8193 bytes would print as 9, not 8.
            qCritical("--password-hash-ops must be from %llu to %llu and --password-hash-mem-kib "
                      "from %zu to %zu",
                      AuthPassword::minOps(), AuthPassword::defaultOps(),
                      (AuthPassword::minMemBytes() + 1023) / 1024,
                      AuthPassword::defaultMemBytes() / 1024);
            return ExitUsage;
        }
        qInfo("password hashes lowered to %llu passes, %llu KiB", ops, memKib);
    }

    // Signals only raise a flag through a pipe; the event loop does the stopping.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) == 0) {
        // Created before the handlers are installed, so both ends of the pair are ready when the
        // first signal comes. A signal during start-up leaves its byte in the socket until an
        // event loop runs.
        auto* notifier = new QSocketNotifier(g_signalFd[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char c;
            // The byte has to be taken out, or the socket would stay readable and the notifier
            // would fire again.
            [[maybe_unused]] auto n = ::read(g_signalFd[0], &c, 1);
            // Makes app.exec() below return, after which the server and the cluster are stopped in
            // order.
            QCoreApplication::quit();
        });
        // Reached only when the socket pair exists; otherwise both signals keep their default
        // action and simply end the process.
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // System calls interrupted by the signal resume instead of failing with EINTR.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }

    // Stays null with --db-url, so the end of main stops only a cluster that this run started.
    std::unique_ptr<PostgresCluster> cluster;
    // Two logins to the same database: the admin one runs the migrations below, the other serves
    // requests. The server receives both.
    QByteArray adminInfo;
    QByteArray userInfo;
    if (cli.isSet(dbUrlOpt)) {
        adminInfo = cli.value(dbUrlOpt).toUtf8();
        // Requests never run as the admin login: they log in as authenticator here too.
        const auto requests = PgConnInfo::asUser(adminInfo, QStringLiteral("authenticator"));
        if (!requests) {
            qCritical("--db-url is not a valid connection string");
            return ExitUsage;
        }
        userInfo = *requests;
    } else {
        cluster = std::make_unique<PostgresCluster>(dataDir);
        if (!cluster->start(&error)) {
            qCritical("%s", qPrintable(error));
            return ExitDatabase;
        }
        {
            // A database cannot be created over a connection to itself, so this one goes to the
            // "postgres" database that a new cluster comes with.
            PgConnection maint(
                cluster->connInfo(QStringLiteral("postgres"), QStringLiteral("postgres")));
            if (!maint.ensure()) {
                qCritical("cannot connect to PostgreSQL: %s", qPrintable(maint.errorMessage()));
                return ExitDatabase;
            }
            // PostgreSQL has no "create database if not exists", so the catalogue is asked first.
            // From the second run on, the row is found and nothing is created.
            PgResult exists = maint.exec("select 1 from pg_database where datname = 'halvio'");
            if (exists.ok() && exists.rows() == 0) {
                PgResult created = maint.exec("create database halvio");
                if (!created.ok()) {
                    qCritical("cannot create the database: %s", qPrintable(created.message()));
                    return ExitDatabase;
                }
            }
        }
        adminInfo = cluster->connInfo(QStringLiteral("postgres"), QStringLiteral("halvio"));
        userInfo = cluster->connInfo(QStringLiteral("authenticator"), QStringLiteral("halvio"));
    }

    {
        // The schema is brought up to date before the server is built, so no request meets a
        // half-migrated database.
        PgConnection admin(adminInfo);
        if (!admin.ensure()) {
            qCritical("cannot connect to the database: %s", qPrintable(admin.errorMessage()));
            return ExitDatabase;
        }
        Migrator migrator(admin);
        // The main schema goes first and without a prefix. The extra folders follow in the order
        // given, and the loop stops at the first failure so that error still describes it.
        Migrator::Result result = migrator.apply(cli.value(schemaDirOpt), QString(), &error);
        for (const QString& extra : cli.values(extraOpt)) {
            if (result != Migrator::Result::Ok)
                break;
            // absolutePath() also drops a trailing slash; with "rest/sql/" left as typed,
            // fileName() below would be empty and the prefix would lose "sql".
            const QString dir = QDir(extra).absolutePath();
            // Versions keep their folder (e.g. "rest/sql/001_x.sql") so folders never collide.
            const QFileInfo info(dir);
            result = migrator.apply(
                dir, info.dir().dirName() + QLatin1Char('/') + info.fileName() + QLatin1Char('/'),
                &error);
        }
        if (result != Migrator::Result::Ok) {
            qCritical("%s", qPrintable(error));
            // A Changed result has its own exit code, so a caller can tell it from a migration
            // that failed to run.
            return result == Migrator::Result::Changed ? ExitChanged : ExitMigration;
        }
        if (!migrator.applied().isEmpty())
            qInfo("applied migrations: %s",
                  qPrintable(migrator.applied().join(QStringLiteral(", "))));
        // Seeding comes after the migrations, whose tables it fills. A seed folder that does not
        // exist is passed over without an error.
        if (cli.isSet(seedOpt) && QDir(cli.value(seedDirOpt)).exists() &&
            !migrator.runAll(cli.value(seedDirOpt), &error)) {
            qCritical("seeding failed: %s", qPrintable(error));
            return ExitMigration;
        }
    }

    // The default follows the processor count within limits: 2 processors give 4 workers, 8 give 8
    // and 32 give 16.
    int workers = qBound(4, QThread::idealThreadCount(), 16);
    // An explicit number may go from 1 to 64. Text that is not a number converts to 0 and so ends
    // up as 1.
    if (cli.isSet(workersOpt))
        workers = qBound(1, cli.value(workersOpt).toInt(), 64);

    // Each HTTP thread runs its requests' SQL itself. One a processor (of those the process may
    // run on) serves the most: more share the processors with the database and wake each other
    // in turn, each round trip carrying one read where one thread's several clients share it.
    int httpThreads = qBound(2, QThread::idealThreadCount(), 64);
    // Bounded as for the workers, so 0 or unreadable text means one thread and 200 means 64.
    if (cli.isSet(httpThreadsOpt))
        httpThreads = qBound(1, cli.value(httpThreadsOpt).toInt(), 64);

    // A failure to listen is kept in a variable instead of returned at once, so that the shutdown
    // below and the cluster's stop still happen.
    int code = ExitOk;
    {
        // The block makes the server's destructor run before the cluster is stopped, while the
        // database is still up.
        Server server(settings, userInfo, adminInfo, workers);
        // Every route is in place before the port opens: the HTTP threads read the routes
        // without a lock, and a client that finds the port open expects the services behind it.
        server.startServices();
        if (!server.listenLocal(quint16(port), httpThreads)) {
            qCritical("cannot listen on 127.0.0.1:%u", port);
            code = ExitListen;
        } else {
            // Written only after listening has succeeded, because with --port 0 the address is not
            // known earlier. A client that waits for this file therefore finds the port open.
            // Failing to write it is only a warning, and serving goes on.
            if (cli.isSet(clientConfigOpt) &&
                !writeClientConfig(cli.value(clientConfigOpt), server.publicUrl(),
                                   settings.anonKey))
                qWarning("cannot write %s", qPrintable(cli.value(clientConfigOpt)));
            qInfo("halvio-backend serving %s (%d HTTP threads, %d workers)",
                  qPrintable(server.publicUrl()), httpThreads, workers);
            // Blocks here for the whole life of the server, until quit() is called.
            app.exec();
            qInfo("halvio-backend stopping");
        }
        // Runs after a failed listen too, since startServices() has already been called by then.
        server.shutdown();
    }
    // Comes last, once the server block has ended; the early returns above leave a started cluster
    // to its own destructor.
    if (cluster)
        cluster->stop();
    return code;
}
