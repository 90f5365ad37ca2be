// Delivery time of postgres changes to many subscribers of one table, each a user of its own
// (so the server reads every change back once per subscriber), optionally beside one user who
// holds as many channels on the table as the caps allow.
//   halvio_backend_realtime_bench [--subscribers N] [--updates N] [--interval-ms N]
//                                 [--hoarder] [--workers N] [--warmup N] [--server PATH]
//                                 [--client-threads N]
// Loopback only, bounded in count and time. The sockets are spread over a few threads of
// their own, so the client's handling of thousands of messages is not what gets timed.
#include "backend/server/jwt.h"
#include "bench/backend/bench_folders.h"
#include "bench/backend/host_steal.h"
#include "bench/backend/process_cpu.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebSocket>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace halvio::backend;
using Clock = std::chrono::steady_clock;

namespace {

// main goes one past both numbers: 3 sockets with 101 channels each make 303 joins, against 2 ×
// 100 = 200 within them.
constexpr int kHoarderSockets = 2;
constexpr int kHoarderChannelsPerSocket = 100;

// Several statements in one string run as one transaction, as long as they hold no transaction
// commands, and the result is that of the last one run. The message belongs to the result, so it
// is printed before the clear.
bool exec(PGconn* c, const QByteArray& sql) {
    PGresult* r = PQexec(c, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                       : QStringLiteral("?");
}

// One socket that joins its topics on the bench table and notes when each update arrives.
class Subscriber {
public:
    // Has to run on a thread with an event loop, as the socket works there and both handlers run
    // on it. m_arrived gets its full size here and never grows: another thread reads it while
    // onText writes, and a reallocation would pull the storage away.
    Subscriber(const QUrl& url, QByteArray token, int topics, int updates, int skip)
        : m_token(std::move(token))
        , m_topics(topics)
        , m_skip(skip)
        , m_arrived(size_t(updates), Clock::time_point{}) {
        QObject::connect(&m_ws, &QWebSocket::connected, [this] { joinAll(); });
        QObject::connect(&m_ws, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { onText(text); });
        m_ws.open(url);
    }

    int joined() const { return m_joined; }
    int refused() const { return m_refused; }
    // Arrival times, written on the socket's thread: only the first arrivedCount() are set.
    const std::vector<Clock::time_point>& arrived() const { return m_arrived; }
    // The acquire pairs with the release in onText: whoever sees a count of k also sees the first
    // k times written.
    size_t arrivedCount() const { return m_arrivedCount.load(std::memory_order_acquire); }
    void close() { m_ws.close(); }

private:
    // Sends one join per topic as soon as the socket is open, without waiting for replies. Each
    // topic name carries a fresh UUID, so no two channels share one.
    void joinAll() {
        const QJsonObject config{
            {QStringLiteral("postgres_changes"),
             QJsonArray{QJsonObject{{QStringLiteral("event"), QStringLiteral("UPDATE")},
                                    {QStringLiteral("schema"), QStringLiteral("public")},
                                    {QStringLiteral("table"), QStringLiteral("bench_rt_items")}}}}};
        for (int i = 0; i < m_topics; ++i) {
            const QString ref = QString::number(i + 1);
            const QString topic =
                QStringLiteral("realtime:bench-") + QUuid::createUuid().toString(QUuid::Id128);
            const QJsonObject payload{
                {QStringLiteral("config"), config},
                {QStringLiteral("access_token"), QString::fromLatin1(m_token)}};
            // The order is join ref, ref, topic, event, payload; onText relies on the same order
            // when it takes indexes 3 and 4.
            const QJsonArray msg{ref, ref, topic, QStringLiteral("phx_join"), payload};
            m_ws.sendTextMessage(
                QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
        }
    }

    // Replies feed the join counts, changes feed the arrival times, and other events are dropped.
    // Text that is no JSON array gives an empty one, whose missing fields read as empty strings,
    // so it is dropped too.
    void onText(const QString& text) {
        const auto at = Clock::now(); // stamped before the client's own parsing
        const QJsonArray a = QJsonDocument::fromJson(text.toUtf8()).array();
        const QString event = a.at(3).toString();
        const QJsonObject payload = a.at(4).toObject();
        if (event == QLatin1String("phx_reply")) {
            if (payload.value(QStringLiteral("status")).toString() == QLatin1String("ok"))
                ++m_joined;
            else
                ++m_refused;
            return;
        }
        if (event != QLatin1String("postgres_changes"))
            return;
        // A change is read back when its turn comes, so the record may already show a later
        // update: the n-th change message is the n-th update. Each is counted at the first of
        // the socket's channels that carries it.
        const qsizetype n = ++m_messages - qsizetype(m_skip) * m_topics;
        // With 3 topics and 1 warm-up update, messages 1 to 3 give n = -2 to 0 and are skipped.
        // Message 4 gives n = 1 and k = 0, messages 5 and 6 fail the test, and message 7 gives n =
        // 4 and k = 1. One topic needs its own test because n % 1 is never 1.
        if (n >= 1 && (n % m_topics == 1 || m_topics == 1)) {
            const size_t k = size_t((n - 1) / m_topics);
            // Slots fill strictly in order, so the count is also the index of the next free one,
            // and changes past the expected number are ignored. Relaxed is enough, as this thread
            // is the only writer.
            if (k < m_arrived.size() && k == m_arrivedCount.load(std::memory_order_relaxed)) {
                m_arrived[k] = at;
                // Published after the time is stored; the other way round a reader could see a
                // slot counted while it is still empty.
                m_arrivedCount.store(k + 1, std::memory_order_release);
            }
        }
    }

    QWebSocket m_ws;
    QByteArray m_token;
    int m_topics;
    int m_skip; // warm-up updates before the measured ones
    std::atomic<int> m_joined{0};
    std::atomic<int> m_refused{0};
    std::atomic<size_t> m_arrivedCount{0};
    // Not atomic, unlike the counters above, because only the socket's thread touches it.
    qsizetype m_messages = 0;
    std::vector<Clock::time_point> m_arrived;
};

} // namespace

// Starts a server on a temporary data folder, prepares the watched table, opens the sockets and
// waits for their joins. A writer thread then updates one row at a fixed pace while this thread
// waits for the arrivals, and send and arrival times become latencies. Returns 1 when the set-up
// fails, 2 when a delivery is missing and 0 otherwise.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption subsOpt(QStringLiteral("subscribers"),
                                     QStringLiteral("Subscribers, one user each."),
                                     QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption updatesOpt(QStringLiteral("updates"),
                                        QStringLiteral("Updates of the watched row."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption intervalOpt(QStringLiteral("interval-ms"),
                                         QStringLiteral("Time between updates."),
                                         QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption hoarderOpt(
        QStringLiteral("hoarder"),
        QStringLiteral("Add one user holding as many channels on the table as allowed."));
    const QCommandLineOption workersOpt(QStringLiteral("workers"),
                                        QStringLiteral("Server worker threads."),
                                        QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption warmupOpt(QStringLiteral("warmup"),
                                       QStringLiteral("Updates sent first and not measured."),
                                       QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption serverOpt(
        QStringLiteral("server"),
        QStringLiteral("Another halvio-backend program to measure (an older build, say)."),
        QStringLiteral("path"));
    const QCommandLineOption threadsOpt(QStringLiteral("client-threads"),
                                        QStringLiteral("Threads the sockets are spread over."),
                                        QStringLiteral("N"), QStringLiteral("4"));
    cli.addOptions({subsOpt, updatesOpt, intervalOpt, hoarderOpt, workersOpt, warmupOpt, serverOpt,
                    threadsOpt});
    cli.process(app);
    // Text that is no number becomes 0 and is raised to the lower bound, so there is at least one
    // subscriber, thread and update.
    const int subscribers = std::clamp(cli.value(subsOpt).toInt(), 1, 8000);
    const int clientThreads = std::clamp(cli.value(threadsOpt).toInt(), 1, 16);
    const int updates = std::clamp(cli.value(updatesOpt).toInt(), 1, 200);
    const int intervalMs = std::clamp(cli.value(intervalOpt).toInt(), 10, 5000);
    const int warmup = std::clamp(cli.value(warmupOpt).toInt(), 0, 10);

    // Declared before the server process and so destroyed after it: on an early return QProcess
    // first kills its child, then the folder is removed.
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/halvio-rt-bench-XXXXXX"));
    if (!tmp.isValid())
        return 1;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(cli.isSet(serverOpt) ? cli.value(serverOpt) : benchBackendProgram(),
                 {QStringLiteral("--data-dir"), tmp.path(), QStringLiteral("--port"),
                  QStringLiteral("0"), QStringLiteral("--workers"), cli.value(workersOpt),
                  QStringLiteral("--write-client-config"),
                  tmp.filePath(QStringLiteral("client.json"))});
    // 600 turns of 100 ms give the server about a minute. If the file has not appeared by then,
    // the open below fails and ends the bench.
    for (int i = 0; i < 600 && !QFile::exists(tmp.filePath(QStringLiteral("client.json"))); ++i) {
        if (server.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "halvio-backend exited\n");
            return 1;
        }
        QThread::msleep(100);
    }
    QFile cf(tmp.filePath(QStringLiteral("client.json")));
    QFile sf(tmp.filePath(QStringLiteral("settings.json")));
    if (!cf.open(QIODevice::ReadOnly) || !sf.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject client = QJsonDocument::fromJson(cf.readAll()).object();
    const Jwt jwt(QJsonDocument::fromJson(sf.readAll())
                      .object()
                      .value(QStringLiteral("jwt_secret"))
                      .toString()
                      .toUtf8());
    QUrl url(client.value(QLatin1String("url")).toString());
    // vsn=2.0.0 in the query picks the array form of messages that joinAll writes and onText
    // reads.
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/realtime/v1/websocket"));
    url.setQuery(QStringLiteral("apikey=") + client.value(QLatin1String("anon_key")).toString() +
                 QStringLiteral("&vsn=2.0.0"));

    const QString pgDir = QFileInfo(tmp.filePath(QStringLiteral("pg"))).canonicalFilePath();
    // A host that starts with a slash is, to libpq, the folder of a Unix socket; the port is then
    // only part of the socket file's name.
    const QByteArray admin = "host=" + pgDir.toUtf8() + " port=5432 user=postgres dbname=halvio";
    PGconn* db = PQconnectdb(admin.constData());
    if (PQstatus(db) != CONNECTION_OK) {
        std::fprintf(stderr, "%s\n", PQerrorMessage(db));
        return 1;
    }
    // A row every subscriber may read under a policy of the usual shape.
    if (!exec(db, "create table public.bench_rt_items (id bigint primary key, owner uuid,"
                  " hidden boolean not null default false, n integer not null default 0);"
                  "alter table public.bench_rt_items enable row level security;"
                  "create policy bench_rt_items_read on public.bench_rt_items for select"
                  " to authenticated using (not hidden or owner = auth.uid());"
                  "grant select on public.bench_rt_items to authenticated;"
                  "insert into public.bench_rt_items (id) values (1);"
                  "select realtime.enable('public.bench_rt_items');"))
        return 1;

    // All tokens share one start time and last an hour. The slowest run the limits allow pauses
    // 210 × 5 s = 1050 s between updates, well inside that.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto token = [&] {
        return jwt.sign(
            QJsonObject{{QStringLiteral("sub"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {QStringLiteral("role"), QStringLiteral("authenticated")},
                        {QStringLiteral("aud"), QStringLiteral("authenticated")},
                        {QStringLiteral("iat"), now},
                        {QStringLiteral("exp"), now + 3600}});
    };
    // Each socket lives on one of the client threads: made, closed and deleted there.
    std::vector<std::unique_ptr<QThread>> threads;
    // One object living on each thread. A call invoked on it is run by that thread's event loop,
    // which is how work gets onto a chosen thread.
    std::vector<std::unique_ptr<QObject>> homes;
    for (int t = 0; t < clientThreads; ++t) {
        threads.push_back(std::make_unique<QThread>());
        threads.back()->start();
        homes.push_back(std::make_unique<QObject>());
        homes.back()->moveToThread(threads.back().get());
    }
    // Runs the job on one thread after another and returns when the last has finished, so jobs
    // never overlap and may use the caller's locals by reference. Called from a client thread, it
    // would wait for itself.
    const auto onEachThread = [&](const std::function<void(size_t thread)>& job) {
        for (size_t t = 0; t < homes.size(); ++t)
            QMetaObject::invokeMethod(
                homes[t].get(), [&job, t] { job(t); }, Qt::BlockingQueuedConnection);
    };
    std::vector<QByteArray> tokens;
    for (int i = 0; i < subscribers; ++i)
        tokens.push_back(token());
    // Sized at once, so that each thread fills slots in place. With 4 threads, thread 1 makes
    // subscribers 1, 5, 9 and so on; the closing code takes the same steps, so each is deleted
    // where it was made.
    std::vector<std::unique_ptr<Subscriber>> subs(static_cast<size_t>(subscribers)), hoard;
    onEachThread([&](size_t t) {
        for (size_t i = t; i < subs.size(); i += homes.size())
            subs[i] = std::make_unique<Subscriber>(url, tokens[i], 1, updates, warmup);
    });
    int hoardAsked = 0;
    if (cli.isSet(hoarderOpt)) {
        // One token for the three sockets makes them the same user.
        const QByteArray one = token();
        // One more channel than the caps allow on each socket, and a third socket.
        QMetaObject::invokeMethod(
            homes.front().get(),
            [&] {
                for (int s = 0; s < kHoarderSockets + 1; ++s) {
                    hoard.push_back(std::make_unique<Subscriber>(
                        url, one, kHoarderChannelsPerSocket + 1, updates, warmup));
                    hoardAsked += kHoarderChannelsPerSocket + 1;
                }
            },
            Qt::BlockingQueuedConnection);
    }
    QElapsedTimer wait;
    wait.start();
    // True once every subscriber has its one reply and each of the hoarder's sockets has 101,
    // refusals included. A socket that gets no reply keeps this false, and the wait then ends
    // after 120 s with whatever has joined.
    const auto answered = [&] {
        for (const auto& s : subs)
            if (s->joined() + s->refused() < 1)
                return false;
        for (const auto& s : hoard)
            if (s->joined() + s->refused() < kHoarderChannelsPerSocket + 1)
                return false;
        return true;
    };
    // The main thread only watches: the sockets answer on their own threads.
    while (!answered() && wait.elapsed() < 120000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int joined = 0, hoardJoined = 0;
    for (const auto& s : subs)
        joined += s->joined();
    for (const auto& s : hoard)
        hoardJoined += s->joined();
    std::printf("load average at start: %s\n", qPrintable(loadAverage()));
    const HostSteal updatesStart = HostSteal::now();
    // What the changes cost each side in processor time, which the load moves far less than
    // their delivery times.
    QFile pidFile(pgDir + QStringLiteral("/postmaster.pid"));
    // The first line of postmaster.pid is the pid of the cluster's main process, whose children
    // are the backends.
    const qint64 postmasterPid =
        pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed().toLongLong() : 0;
    const qint64 serverCpuStart = ProcessCpu::ofProcess(server.processId());
    const auto databaseCpuStart = ProcessCpu::ofChildren(postmasterPid);
    std::printf("subscribers joined: %d of %d", joined, subscribers);
    if (!hoard.empty())
        std::printf("; hoarder's channels joined: %d of %d asked", hoardJoined, hoardAsked);
    std::printf("\n");

    // The updates come from a thread of their own, so the sockets' event loop never waits.
    std::vector<Clock::time_point> sent(static_cast<size_t>(updates));
    std::atomic<bool> done{false};
    // While this runs, db belongs to the writer alone, since a libpq connection may serve one
    // thread at a time. The main thread likewise leaves sent alone until the join.
    std::thread writer([&] {
        // Warm-up values end at 0, so measured update k writes n = k: 3 warm-ups write -2, -1 and
        // 0 before the 1.
        for (int k = 1 - warmup; k <= 0; ++k) {
            exec(db,
                 "update public.bench_rt_items set n = " + QByteArray::number(k) + " where id = 1");
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
        for (int k = 1; k <= updates; ++k) {
            // Stamped before the statement goes out, so a latency covers the update and its commit
            // as well as the delivery.
            sent[size_t(k - 1)] = Clock::now();
            exec(db,
                 "update public.bench_rt_items set n = " + QByteArray::number(k) + " where id = 1");
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
        done = true;
    });
    // The hoarder's sockets are not waited for: they serve as load, and their arrivals enter no
    // figure.
    const auto allArrived = [&] {
        for (const auto& s : subs)
            if (s->arrivedCount() < size_t(updates))
                return false;
        return true;
    };
    // With the defaults the limit is 21 × 200 + 30000 = 34200 ms. When it runs out, the bench goes
    // on and reports what is missing.
    QElapsedTimer limit;
    limit.start();
    while ((!done || !allArrived()) &&
           limit.elapsed() < qint64(updates + warmup) * intervalMs + 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Needed before sent and db are used here again; if the limit came first, this still waits for
    // the last update.
    writer.join();
    const double serverCpuMs =
        double(ProcessCpu::ofProcess(server.processId()) - serverCpuStart) / 1e6;
    const double databaseCpuMs =
        double(ProcessCpu::spent(databaseCpuStart, ProcessCpu::ofChildren(postmasterPid))) / 1e6;
    // Only the arrivals counted so far are read: a late one may still be written.
    const auto arrivedAt = [](const Subscriber& s, int k) {
        // The count is read before the slot, matching the order in which onText writes them. An
        // empty time point means the update has not arrived.
        return size_t(k) < s.arrivedCount() ? s.arrived()[size_t(k)] : Clock::time_point{};
    };

    std::vector<double> ms;
    qint64 missing = 0;
    for (const auto& s : subs)
        for (int k = 0; k < updates; ++k) {
            const auto t = arrivedAt(*s, k);
            if (t == Clock::time_point{})
                ++missing;
            else
                ms.push_back(
                    std::chrono::duration<double, std::milli>(t - sent[size_t(k)]).count());
        }
    std::sort(ms.begin(), ms.end());
    // Takes the value at that fraction of the sorted list, rounded down: of 4000 latencies p95 is
    // index 3799, from 0.95 × 3999 = 3799.05. An empty list gives 0.
    const auto pct = [&](double p) {
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(p * double(ms.size() - 1)))];
    };
    std::printf("deliveries: %zu of %lld (missing %lld)\n", ms.size(),
                qint64(subscribers) * updates, missing);
    std::printf("latency ms: p50 %.1f  p95 %.1f  p99 %.1f  max %.1f\n", pct(0.50), pct(0.95),
                pct(0.99), ms.empty() ? 0.0 : ms.back());
    std::printf("slowest subscriber per update, ms:");
    for (int k = 0; k < updates; ++k) {
        double worst = 0;
        for (const auto& sub : subs)
            if (const auto t = arrivedAt(*sub, k); t != Clock::time_point{})
                worst = std::max(
                    worst, std::chrono::duration<double, std::milli>(t - sent[size_t(k)]).count());
        std::printf(" %.0f", worst);
    }
    std::printf("\nprocessor time per change (warm-up ones included): server %.1f ms, database "
                "%.1f ms\n",
                serverCpuMs / (updates + warmup), databaseCpuMs / (updates + warmup));
    std::printf("load average at end: %s; the host took %.0f%% of the processors' time "
                "during the updates\n",
                qPrintable(loadAverage()), 100 * HostSteal::now().shareSince(updatesStart));

    // Has to come before the threads quit: the blocking call needs a running event loop on the
    // other side and would otherwise never return. Job 0 also takes the hoarder's sockets, which
    // were made on that thread.
    onEachThread([&](size_t t) {
        for (size_t i = t; i < subs.size(); i += homes.size()) {
            subs[i]->close();
            subs[i].reset();
        }
        if (t == 0)
            for (auto& s : hoard) {
                s->close();
                s.reset();
            }
    });
    // A QThread must not be destroyed while its thread still runs, hence the wait.
    for (auto& t : threads) {
        t->quit();
        t->wait();
    }
    PQfinish(db);
    // Up to 30 s are left for an orderly end before the destructors kill a server still running
    // and remove its data folder.
    server.terminate();
    server.waitForFinished(30000);
    return missing == 0 ? 0 : 2;
}
