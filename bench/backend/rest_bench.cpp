// Throughput of a by-id select (anonymous and signed in) and an embedded select through
// halvio-backend over concurrent connections, next to the same reads through libpq directly,
// printed as a ratio, with each side's processor time per read.
//   halvio_backend_rest_bench [--seconds N] [--rounds N] [--connections N[,N...]] [--workers N]
//                             [--http-threads N] [--statement-cache N] [--server PATH]
// With several connection counts it measures each and ends with every read's best figure on
// each side: the most either serves on this machine, whatever the load it takes.
#include "backend/server/http_request.h"
#include "backend/server/jwt.h"
#include "backend/server/pg_connection.h"
#include "backend/server/request_context.h"
#include "backend/server/rest_query.h"
#include "backend/server/rest_service.h"
#include "backend/server/rest_sql_builder.h"
#include "backend/server/schema_cache.h"
#include "backend/server/settings.h"
#include "backend/server/worker.h"
#include "bench/backend/bench_folders.h"
#include "bench/backend/bench_http_client.h"
#include "bench/backend/host_steal.h"
#include "bench/backend/process_cpu.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace halvio::backend;

namespace {

// The seeding numbers its rows from 1, and the reads draw ids from 1 to kPosts, so each id asked
// for exists and a by-id read finds exactly one row.
constexpr int kProfiles = 1000;
constexpr int kPosts = 20000;

// What one way of reading did over its turns. The rate comes from summed counts and summed time:
// 1000 reads in 400 ms and 1000 in 600 ms give 2000 per second, not the mean of the two rates.
struct Result {
    qint64 done = 0;
    qint64 ms = 0;
    qint64 failures = 0;
    double perSecond() const { return ms > 0 ? double(done) * 1000.0 / double(ms) : 0.0; }
    Result& operator+=(const Result& o) {
        done += o.done;
        ms += o.ms;
        failures += o.failures;
        return *this;
    }
};

// Runs `op` on `threads` threads for `seconds`; op(thread state, i) returns success. The clock
// starts once every thread has made its connection, so opening connections is not timed.
Result measure(int threads, double seconds,
               const std::function<std::function<bool(int)>(int)>& makeWorker) {
    std::atomic<qint64> done{0}, failed{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, stop{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Runs on the pool's own thread and at the same time as the other threads' calls, so a
            // factory may touch shared data only where that needs no lock.
            auto work = makeWorker(t);
            ready.fetch_add(1);
            // Sleeping, not spinning: sixteen spinners on two cores starve the threads and
            // database backends still connecting.
            go.wait(false);
            // stop is looked at between operations, so one under way is finished rather than cut
            // off. i starts at 0 again in each turn.
            for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                if (work(i))
                    done.fetch_add(1, std::memory_order_relaxed);
                else
                    failed.fetch_add(1, std::memory_order_relaxed);
            }
        });
    // A thread counts as ready only after its worker is made, so a slow start holds back all the
    // others.
    while (ready.load() < threads)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QElapsedTimer clock;
    clock.start();
    go = true;
    // Storing the flag does not wake threads already blocked in wait; without this call they would
    // sleep on and the joins below would hang.
    go.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(qint64(seconds * 1000)));
    stop = true;
    const qint64 elapsed = clock.elapsed();
    // Read before the joins: operations that finish after the clock was read would otherwise raise
    // the rate. Failures are read after them, so a late one is still reported.
    const qint64 count = done.load();
    for (auto& t : pool)
        t.join();
    return {count, elapsed, failed.load()};
}

using Factory = std::function<std::function<bool(int)>(int)>;

// A factory whose per-thread state (its connection, warm caches) is made on the first turn and
// kept for the next ones. Each thread touches its own slot only.
Factory keptAcrossTurns(std::vector<std::function<bool(int)>>& slots, Factory make) {
    // The slots are held by reference, so they have to outlive the factory and number at least as
    // many as the threads. What is returned is a copy of the stored function; its state survives
    // between turns because the workers hold it through shared pointers.
    return [&slots, make = std::move(make)](int t) {
        if (!slots[size_t(t)])
            slots[size_t(t)] = make(t);
        return slots[size_t(t)];
    };
}

bool exec(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

// Processor time of the three sides of a read: the server, the database cluster and the bench's
// own clients, summed over turns.
struct Cpu {
    // All three are in nanoseconds, as ProcessCpu gives them.
    qint64 server = 0;
    qint64 database = 0;
    qint64 clients = 0;
};

// Times `turn` and adds its processor time to `into`.
Result timedTurn(Cpu& into, qint64 serverPid, qint64 postmasterPid,
                 const std::function<Result()>& turn) {
    // The readings enclose the whole turn. Connections opened by the worker factories in a first
    // turn therefore count as processor time here, while measure leaves them out of its clock.
    const qint64 server = ProcessCpu::ofProcess(serverPid);
    const auto database = ProcessCpu::ofChildren(postmasterPid);
    const qint64 clients = ProcessCpu::ofProcess(qint64(getpid()));
    Result r = turn();
    into.server += ProcessCpu::ofProcess(serverPid) - server;
    // Backends that came up during the turn are only in the second map, and spent counts them from
    // zero.
    into.database += ProcessCpu::spent(database, ProcessCpu::ofChildren(postmasterPid));
    into.clients += ProcessCpu::ofProcess(qint64(getpid())) - clients;
    return r;
}

// Microseconds of processor time per read, of each side.
void printCpu(const char* label, const Cpu& cpu, qint64 reads) {
    // Nanoseconds over reads × 1000 are microseconds per read: 5,000,000,000 ns for 100,000 reads
    // print as 50.0. With no reads the divisor is 1, which avoids a division by zero.
    const double n = reads > 0 ? double(reads) * 1000.0 : 1.0;
    std::printf("    %-14s server %5.1f  database %5.1f  clients %5.1f  (us of CPU per read)\n",
                label, double(cpu.server) / n, double(cpu.database) / n, double(cpu.clients) / n);
}

} // namespace

// The machine is shared: how busy it was belongs next to the figures.
QByteArray loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    // The line goes on with process counts after the three averages, which are the part kept.
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.mid(0, 3).join(' ');
}

// Starts a server on a temporary folder, seeds its database and builds the statements for each
// kind of read. For each connection count it then lets the server, the same SQL and the
// hand-written SQL take turns, and prints a row per read with rates, ratio and processor time.
// Returns 1 when the set-up fails; failed reads are printed but do not change the exit code.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"),
                                        QStringLiteral("Seconds per measurement."),
                                        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption connOpt(
        QStringLiteral("connections"),
        QStringLiteral("Concurrent connections; a comma-separated list measures each."),
        QStringLiteral("N[,N...]"), QStringLiteral("16"));
    // Without these the server runs with its own defaults, as a deployment does.
    const QCommandLineOption workersOpt(
        QStringLiteral("workers"), QStringLiteral("Server worker threads."), QStringLiteral("N"));
    const QCommandLineOption httpThreadsOpt(QStringLiteral("http-threads"),
                                            QStringLiteral("Server HTTP threads."),
                                            QStringLiteral("N"));
    const QCommandLineOption cacheOpt(
        QStringLiteral("statement-cache"),
        QStringLiteral("Prepared statements per connection (server and same SQL; 0: none)."),
        QStringLiteral("N"), QString::number(PgConnection::kDefaultStatementCacheSize));
    // The three ways of a read take turns, so a change in the machine's load between them
    // weighs on all three alike.
    const QCommandLineOption roundsOpt(
        QStringLiteral("rounds"),
        QStringLiteral(
            "Turns the server, same-SQL and hand-SQL reads take, splitting the seconds."),
        QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption serverOpt(QStringLiteral("server"),
                                       QStringLiteral("Another halvio-backend program to measure."),
                                       QStringLiteral("PATH"));
    cli.addOptions(
        {secondsOpt, roundsOpt, connOpt, workersOpt, httpThreadsOpt, cacheOpt, serverOpt});
    cli.process(app);
    const double seconds = cli.value(secondsOpt).toDouble();
    // At least one turn, as the seconds are divided by this number.
    const int rounds = qMax(1, cli.value(roundsOpt).toInt());
    std::vector<int> connectionCounts;
    // Empty parts are skipped, so "16,,32" gives two counts, while a part such as "0" or "x" ends
    // the bench before a server is started.
    for (const QString& n : cli.value(connOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int count = n.trimmed().toInt();
        if (count <= 0) {
            std::fprintf(stderr, "--connections: not a count: %s\n", qPrintable(n));
            return 1;
        }
        connectionCounts.push_back(count);
    }
    // Reached with a list like ",", which has no parts left after the split.
    if (connectionCounts.empty())
        return 1;

    // Outlives the server process declared below it, so on an early return the child is killed
    // before its data folder is removed.
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/halvio-bench-XXXXXX"));
    if (!tmp.isValid())
        return 1;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList serverArgs{QStringLiteral("--data-dir"),
                           tmp.path(),
                           QStringLiteral("--port"),
                           QStringLiteral("0"),
                           QStringLiteral("--statement-cache"),
                           cli.value(cacheOpt),
                           QStringLiteral("--write-client-config"),
                           tmp.filePath(QStringLiteral("client.json")),
                           QStringLiteral("--extra-migrations"),
                           benchRestFixtureSql()};
    // Options not given are not passed on at all. The first name of an option doubles as the
    // server's flag, so both programs have to use the same one.
    for (const QCommandLineOption* opt : {&workersOpt, &httpThreadsOpt})
        if (cli.isSet(*opt))
            serverArgs << QStringLiteral("--") + opt->names().constFirst() << cli.value(*opt);
    server.start(cli.isSet(serverOpt) ? cli.value(serverOpt) : benchBackendProgram(), serverArgs);
    // Waits up to a minute, 600 × 100 ms, for the file that holds the address and the anonymous
    // key.
    for (int i = 0; i < 600 && !QFile::exists(tmp.filePath(QStringLiteral("client.json"))); ++i) {
        if (server.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "halvio-backend exited\n");
            return 1;
        }
        QThread::msleep(100);
    }
    QFile cf(tmp.filePath(QStringLiteral("client.json")));
    if (!cf.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject client = QJsonDocument::fromJson(cf.readAll()).object();
    const QUrl url(client.value(QLatin1String("url")).toString());
    const QByteArray anon = client.value(QLatin1String("anon_key")).toString().toUtf8();

    // The server's cluster, over its socket: seed as superuser, measure as anon.
    const QString pgDir = QFileInfo(tmp.filePath(QStringLiteral("pg"))).canonicalFilePath();
    const QByteArray admin = "host=" + pgDir.toUtf8() + " port=5432 user=postgres dbname=halvio";
    // The reads log in as authenticator and then take on a request role, so row policies and
    // grants apply to them as they would not to the superuser above.
    const QByteArray direct =
        "host=" + pgDir.toUtf8() + " port=5432 user=authenticator dbname=halvio";
    PGconn* seed = PQconnectdb(admin.constData());
    if (PQstatus(seed) != CONNECTION_OK) {
        std::fprintf(stderr, "%s\n", PQerrorMessage(seed));
        return 1;
    }
    // Spreads the rows evenly. Post g belongs to profile 1 + g % 1000, so post 999 goes to profile
    // 1000 and post 1000 to profile 1, 20 posts each. Comments 20000, 40000 and 60000 all land on
    // post 1, and each post gets three. The analyze at the end gives the planner statistics for
    // the new rows.
    const QByteArray seedSql = "insert into rt_profiles(id, username) select "
                               "('00000000-0000-0000-0000-' || lpad(g::text, 12, '0'))::uuid, "
                               "'user' || g from generate_series(1, " +
                               QByteArray::number(kProfiles) +
                               ") g;"
                               "insert into rt_posts(id, user_id, title, status, likes) select g, "
                               "('00000000-0000-0000-0000-' || lpad((1 + g % " +
                               QByteArray::number(kProfiles) +
                               ")::text, 12, '0'))::uuid, "
                               "'post ' || g, 'published', g % 100 from generate_series(1, " +
                               QByteArray::number(kPosts) +
                               ") g;"
                               "insert into rt_comments(post_id, body) select 1 + g % " +
                               QByteArray::number(kPosts) +
                               ", 'comment ' || g from generate_series(1, " +
                               QByteArray::number(kPosts * 3) +
                               ") g;"
                               // Request roles hold only what is granted by name.
                               "grant select on rt_profiles, rt_posts, rt_comments to anon, "
                               "authenticated;"
                               "analyze;";
    if (!exec(seed, seedSql.constData()))
        return 1;
    // Kept open: it tells whether libpq's connections still fit the cluster.
    std::shared_ptr<PGconn> adminConn(seed, PQfinish);
    // Reads one whole number from the first column of the first row. A failed query gives 0, so
    // the query has to return a row when it succeeds.
    auto scalar = [&](const char* sql) {
        PGresult* r = PQexec(adminConn.get(), sql);
        const int v = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r, 0, 0)) : 0;
        PQclear(r);
        return v;
    };
    // The slots kept for superusers are no use to authenticator: with 100 connections and 3
    // reserved, 97 remain.
    const int connectionLimit = scalar("select current_setting('max_connections')::int - "
                                       "current_setting('superuser_reserved_connections')::int");
    QFile pidFile(pgDir + QStringLiteral("/postmaster.pid"));
    const qint64 postmasterPid =
        pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed().toLongLong() : 0;
    const qint64 serverPid = server.processId();

    // A signed-in user's token, signed with the server's own secret: its reads run as that user.
    Settings serverSettings;
    QString settingsError;
    if (!Settings::loadOrCreate(tmp.path(), &serverSettings, &settingsError)) {
        std::fprintf(stderr, "%s\n", qPrintable(settingsError));
        return 1;
    }
    const Jwt jwt(serverSettings.jwtSecret);
    // Describes the signed-in user twice over: as the context the same-SQL reads set up, and as
    // the bearer token the HTTP reads send. Both come from the same claims, so the two sides run
    // as the same user. The id is that of the first seeded profile.
    RequestContext user;
    user.key = RequestContext::Key::Anon;
    user.token = RequestContext::Token::Valid;
    user.role = QStringLiteral("authenticated");
    user.userId = QStringLiteral("00000000-0000-0000-0000-000000000001");
    user.claims = {{QStringLiteral("sub"), user.userId},
                   {QStringLiteral("role"), user.role},
                   {QStringLiteral("aud"), QStringLiteral("authenticated")},
                   {QStringLiteral("exp"), double(QDateTime::currentSecsSinceEpoch() + 86400)}};
    // This and the token are built from the claims as they stand here; a claim added later would
    // reach neither.
    user.claimsJson = QJsonDocument(user.claims).toJson(QJsonDocument::Compact);
    user.bearer = jwt.sign(user.claims);

    // One kind of read in its two forms. The id is appended to query, so that has to end in
    // "id=eq.", while sql takes it as $1. Both should ask for the same data, or the figures cannot
    // be compared.
    struct Case {
        const char* name;
        QByteArray query; // REST query with %1 for the id
        QByteArray sql;   // the same read written by hand
        bool signedIn = false;
    };
    const std::vector<Case> cases = {
        {"by-id select", "/rest/v1/rt_posts?select=*&id=eq.",
         "select row_to_json(p)::text from rt_posts p where p.id = $1"},
        {"by-id signed in", "/rest/v1/rt_posts?select=*&id=eq.",
         "select row_to_json(p)::text from rt_posts p where p.id = $1", true},
        {"embedded select",
         "/rest/v1/rt_posts?select=id,title,author:rt_profiles!rt_posts_user_id_fkey(username),"
         "rt_comments(id,body)&id=eq.",
         "select json_build_object('id', p.id, 'title', p.title, "
         "'author', (select json_build_object('username', a.username) from rt_profiles a where "
         "a.id = p.user_id), "
         "'rt_comments', (select coalesce(json_agg(json_build_object('id', c.id, 'body', c.body)), "
         "'[]') "
         "from rt_comments c where c.post_id = p.id))::text from rt_posts p where p.id = $1"},
    };

    // The statements the server itself runs for these requests, from its own query builder.
    PgConnection catalogue(admin);
    QString error;
    // Loaded over the superuser's connection, and only after the seeding, so the grants made there
    // are already in place.
    const auto cache = SchemaCache::load(catalogue, &error);
    if (!cache) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Holds the id's place in a built statement until a read fills it in. It has to lie outside
    // the ids 1 to 20000 and must not equal another parameter, since the same-SQL read replaces
    // each parameter that matches it.
    const QByteArray marker = "987654321";
    auto serverStatement = [&](const Case& c) {
        const QByteArray query = c.query.mid(c.query.indexOf('?') + 1) + marker;
        // "/rest/v1/" is 9 characters long. With the question mark at 17, the 8 characters in
        // between are "rt_posts".
        const QString table = QString::fromLatin1(c.query.mid(9, c.query.indexOf('?') - 9));
        RestQuery q;
        q.parse(HttpRequest::parseQuery(query), {}, &error);
        RestSqlBuilder b(*cache);
        // The results of relation and read are used without a test, so a new case has to name a
        // table of the fixture and a query the builder accepts.
        auto st = *b.read(q, *cache->relation(table), {});
        // rowsApart goes along because it decides how a reply is checked: by the number of rows,
        // or by a count in the row.
        return std::pair{st, b.rowsApart()};
    };

    // Each read's best figure on each side over the counts, and the count it came at.
    struct Best {
        double server = 0, same = 0;
        int serverAt = 0, sameAt = 0;
    };
    // Has the same order and length as cases, and lives outside the loop so that figures from all
    // connection counts compete.
    std::vector<Best> best(cases.size());
    for (const int connections : connectionCounts) {
        const auto threads = [&](const QCommandLineOption& opt) {
            return cli.isSet(opt) ? cli.value(opt).toUtf8() : QByteArrayLiteral("default");
        };
        std::printf("halvio-backend REST bench: %d connections, %.0f s each in %d turns, %s server "
                    "workers, %s HTTP threads (the server's line above gives the defaults), %d "
                    "prepared statements per connection, %d cores visible, load average %s\n",
                    connections, seconds, rounds, threads(workersOpt).constData(),
                    threads(httpThreadsOpt).constData(), cli.value(cacheOpt).toInt(),
                    QThread::idealThreadCount(), loadAverage().constData());
        std::printf("%-16s %13s %13s %8s %13s\n", "read", "server req/s", "same SQL/s", "ratio",
                    "hand SQL/s");
        // The HTTP layer alone: a route that touches no database.
        const HostSteal healthStart = HostSteal::now();
        const Result health = measure(connections, seconds, [&](int) {
            // Held by a shared pointer because std::function copies what it stores and the client
            // cannot be copied. Each thread has its own, as a client keeps one socket and one
            // buffer.
            auto http =
                std::make_shared<BenchHttpClient>(quint16(url.port()), BenchHttpClient::Headers{});
            return std::function<bool(int)>([=](int) { return http->get("/health") == 200; });
        });
        std::printf("%-16s %13.0f   (no database: the HTTP layer's ceiling)  host took %.0f%%\n",
                    "GET /health", health.perSecond(),
                    100 * HostSteal::now().shareSince(healthStart));
        for (const Case& c : cases) {
            // 5 seconds in 3 rounds make turns of about 1.67 s for each way of reading.
            const double slice = seconds / rounds;
            using Slots = std::vector<std::function<bool(int)>>;
            // Belong to this row only: when it ends they are destroyed, and the connections in
            // them close. They stand before the lambdas that refer to them.
            Slots serverSlots(size_t(connections), nullptr),
                sameSlots(size_t(connections), nullptr), handSlots(size_t(connections), nullptr);
            auto serverRead = [&] {
                return measure(
                    connections, slice, keptAcrossTurns(serverSlots, [&](int t) {
                        // An anonymous read sends the anonymous key as its bearer too; a signed-in
                        // one keeps that key in apikey and sends the user's token here.
                        const QByteArray bearer = c.signedIn ? user.bearer : anon;
                        auto http = std::make_shared<BenchHttpClient>(
                            quint16(url.port()),
                            BenchHttpClient::Headers{{"apikey", anon},
                                                     {"Authorization", "Bearer " + bearer}});
                        // The seed is fixed by the thread number, so threads ask for different ids
                        // while a later run repeats the same sequences.
                        auto rng = std::make_shared<QRandomGenerator>(quint32(t + 1));
                        return std::function<bool(int)>([=, &c](int) {
                            // bounded gives 0 to 19999, so the 1 added makes it an id that exists.
                            const QByteArray id = QByteArray::number(1 + rng->bounded(kPosts));
                            return http->get(c.query + id) == 200;
                        });
                    }));
            };
            // Built once per row, ahead of the clock, so the cost of parsing and building a query
            // is not part of the same-SQL figure.
            const auto [same, rowsApart] = serverStatement(c);
            auto sameRead = [&] {
                return measure(
                    connections, slice, keptAcrossTurns(sameSlots, [&](int t) {
                        auto conn = std::make_shared<PgConnection>(direct);
                        // The same size as the server was given, so neither side gains from
                        // keeping more prepared statements.
                        conn->setStatementCacheSize(cli.value(cacheOpt).toInt());
                        auto rng = std::make_shared<QRandomGenerator>(quint32(t + 51));
                        const RequestContext ctx =
                            c.signedIn ? user : RequestContext::forRole(QStringLiteral("anon"));
                        const QByteArray bearer = c.signedIn ? user.bearer : anon;
                        // The request settings the server sets for such a read, of the same size.
                        const QByteArray headers =
                            QJsonDocument(
                                QJsonObject{{QStringLiteral("apikey"), QString::fromLatin1(anon)},
                                            {QStringLiteral("authorization"),
                                             QString::fromLatin1("Bearer " + bearer)},
                                            {QStringLiteral("host"), QStringLiteral("127.0.0.1")}})
                                .toJson(QJsonDocument::Compact);
                        // Copied into the worker below together with the context. The pointer
                        // passed to setupStatement is to that copy, which lives as long as the
                        // worker.
                        const Worker::RequestSettings settings{"GET", "/rt_posts",  headers,
                                                               "{}",  "\"public\"", {}};
                        return std::function<bool(int)>([=](int) {
                            // A fresh copy for each read: with the id written into the shared one,
                            // the marker would be gone and later reads would repeat the first id.
                            PgStatement s = same;
                            const QByteArray id = QByteArray::number(1 + rng->bounded(kPosts));
                            // A parameter may be unset, so it is tested before it is compared.
                            for (auto& p : s.params)
                                if (p && *p == marker)
                                    p = id;
                            // Set-up, read and response settings go out together, and a result is
                            // expected for each in the same order. The size is tested first,
                            // because the read's own result is then taken from index 1.
                            const auto r =
                                conn->pipeline({Worker::setupStatement(ctx, true, &settings), s,
                                                RestService::responseSettingsStatement()});
                            // One row: its object alone, or the aggregate with its count.
                            return r.size() == 3 && r.back().ok() &&
                                   (rowsApart ? r.at(1).rows() == 1 : r.at(1).value(0, 1) == "1");
                        });
                    }));
            };
            auto handRead = [&] {
                return measure(
                    connections, slice, keptAcrossTurns(handSlots, [&](int t) {
                        std::shared_ptr<PGconn> conn(PQconnectdb(direct.constData()), PQfinish);
                        // The role is set once and holds for the whole connection, so the
                        // hand-written read does without a set-up statement of its own.
                        exec(conn.get(), c.signedIn ? "set role authenticated" : "set role anon");
                        auto rng = std::make_shared<QRandomGenerator>(quint32(t + 101));
                        return std::function<bool(int)>([=, &c](int) {
                            const QByteArray id = QByteArray::number(1 + rng->bounded(kPosts));
                            const char* values[] = {id.constData()};
                            // The id travels as text and its type is left to the database to
                            // infer, as no type is given; the last 0 asks for text results.
                            PGresult* r = PQexecParams(conn.get(), c.sql.constData(), 1, nullptr,
                                                       values, nullptr, nullptr, 0);
                            // An id without a row counts as a failure too, since a read that finds
                            // nothing would be cheaper than the one being measured.
                            const bool ok =
                                PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
                            PQclear(r);
                            return ok;
                        });
                    }));
            };
            Result viaServer, viaSame, viaLibpq;
            Cpu serverCpu, sameCpu;
            const HostSteal rowStart = HostSteal::now();
            // Past the cluster's connection limit libpq cannot take the load at all: the
            // same SQL is left out there, and the hand-written reads wherever they would not
            // fit beside the same SQL's connections, which stay open through the row.
            auto room = [&] {
                // Counts the clients connected at this moment, the bench's own seeding connection
                // among them. With a limit of 97 and 40 connected, 57 are left.
                return connectionLimit - scalar("select count(*) from pg_stat_activity where "
                                                "backend_type = 'client backend'");
            };
            // The last row's backends end a moment after their connections close.
            auto hasRoom = [&] {
                // Looks up to 20 times, 100 ms apart, so a row without room is given up after
                // about 2 s.
                for (int i = 0; i < 20; ++i) {
                    if (room() >= connections)
                        return true;
                    QThread::msleep(100);
                }
                return false;
            };
            const bool sameFits = hasRoom();
            // Hand-written reads need room beside the same SQL's connections, so where those do
            // not fit these are not tried either.
            bool handFits = sameFits;
            for (int round = 0; round < rounds; ++round) {
                viaServer += timedTurn(serverCpu, serverPid, postmasterPid, serverRead);
                if (sameFits)
                    viaSame += timedTurn(sameCpu, serverPid, postmasterPid, sameRead);
                // Asked in the first round only, right after the same-SQL turn has opened its
                // connections. Later rounds reuse the connections in the slots, so the answer
                // holds for the whole row.
                if (round == 0 && handFits)
                    handFits = hasRoom();
                // Run without timedTurn, so no processor time is gathered and no such line is
                // printed for these reads.
                if (handFits)
                    viaLibpq += handRead();
            }
            std::printf("%-16s %13.0f", c.name, viaServer.perSecond());
            // The ratio is same SQL over server: 6000 against 4000 reads per second print as
            // 1.50x. A server that answered nothing gives 0 instead of a division by zero.
            if (sameFits)
                std::printf(" %13.0f %7.2fx", viaSame.perSecond(),
                            viaServer.perSecond() > 0 ? viaSame.perSecond() / viaServer.perSecond()
                                                      : 0.0);
            else
                std::printf(" %13s %8s", "(no room)", "");
            if (handFits)
                std::printf(" %13.0f", viaLibpq.perSecond());
            else
                std::printf(" %13s", "(no room)");
            std::printf("  host took %.0f%%", 100 * HostSteal::now().shareSince(rowStart));
            // The row's index is its distance from the first case, which works only because c is a
            // reference into cases and not a copy.
            Best& b = best[size_t(&c - cases.data())];
            // Strictly greater, so on a tie the earlier connection count stays. Where the same SQL
            // had no room its rate is 0 and leaves the best one as it was.
            if (viaServer.perSecond() > b.server) {
                b.server = viaServer.perSecond();
                b.serverAt = connections;
            }
            if (viaSame.perSecond() > b.same) {
                b.same = viaSame.perSecond();
                b.sameAt = connections;
            }
            if (viaServer.failures || viaSame.failures || viaLibpq.failures)
                std::printf("  (failures: server %lld, same %lld, hand %lld)", viaServer.failures,
                            viaSame.failures, viaLibpq.failures);
            std::printf("\n");
            printCpu("server", serverCpu, viaServer.done);
            if (sameFits)
                printCpu("same SQL", sameCpu, viaSame.done);
        }
    }
    // The two figures of a line may come from different connection counts, shown in brackets, so
    // this ratio compares peaks and can differ from that of every row above.
    if (connectionCounts.size() > 1) {
        std::printf("best of each side over the connection counts:\n");
        for (size_t i = 0; i < cases.size(); ++i)
            std::printf("%-16s %13.0f (%d) %9.0f (%d) %5.2fx\n", cases[i].name, best[i].server,
                        best[i].serverAt, best[i].same, best[i].sameAt,
                        best[i].server > 0 ? best[i].same / best[i].server : 0.0);
    }
    std::printf(
        "same SQL: the server's own statements (claims setup + query) through libpq, one "
        "round trip each; hand SQL: the read as one hand-written statement (no room: libpq's "
        "connections would pass the cluster's limit).\n"
        "ratio = same SQL / server (server overhead; goal <= 1.5x, >= 3000 simple reads/s)\n"
        "host took: the share of the bench's processors' time the host gave to others.\n"
        "us of CPU per read: the kernel's count for the server process, the database "
        "cluster's processes and the bench's clients over the turns, per read answered.\n");
    // Gives the server up to 30 s to end before the destructors kill it if need be and remove its
    // data folder.
    server.terminate();
    server.waitForFinished(30000);
    return 0;
}
