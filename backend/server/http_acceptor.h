#pragma once

#include "backend/server/deferred_read.h"
#include "backend/server/http_limits.h"
#include "backend/server/request_counters.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <vector>

namespace halvio::backend {

class HttpConnection;
class Server;
class WebSocketOutbox;
class Worker;

// One I/O thread's connections: they live on its thread, and their database work runs there
// too, on the thread's own connections. New connections are handed to it by the
// `ConnectionDealer`.
class HttpAcceptor : public QObject {
    Q_OBJECT
public:
    HttpAcceptor(Server* server, const HttpLimits& limits, int index);
    ~HttpAcceptor() override;

    Worker& worker() { return *m_worker; }

    // Holds a read until the event loop has handed out every request it read at once, then
    // runs the held reads in one round trip and answers each on its connection.
    void defer(HttpConnection* connection, quint64 seq, bool head, RequestLabel label,
               DeferredRead read);
    // Runs the held reads now (before a request that must not overtake them).
    void runDeferred();
    // More waiting reads than this run at once without waiting for the loop.
    static constexpr size_t kMaxDeferred = 64;

    // Connections alive on this thread, and those handed to it and not yet made (any thread).
    int openConnections() const { return m_open.load(std::memory_order_relaxed); }
    // Counts a socket about to be handed over (any thread); adopt() makes its connection.
    void expect() { m_open.fetch_add(1, std::memory_order_relaxed); }
    // Makes the connection of an expected socket (on this thread).
    void adopt(qintptr descriptor);

private:
    Server* m_server;
    HttpLimits m_limits;
    std::unique_ptr<Worker> m_worker;
    std::shared_ptr<WebSocketOutbox> m_outbox; // for this thread's WebSocket sessions
    std::shared_ptr<RequestCounters> m_counters;

    struct Held {
        QPointer<HttpConnection> connection;
        quint64 seq = 0;
        bool head = false;
        RequestLabel label;
        DeferredRead read;
    };
    std::vector<Held> m_held;
    bool m_runQueued = false;
    enum class LoopSignals { Unknown, Connected, Posted };
    LoopSignals m_loopSignals = LoopSignals::Unknown;
    void watchLoop();
    std::atomic<int> m_open{0};
};

} // namespace halvio::backend
