#include "backend/server/http_acceptor.h"

#include "backend/server/http_connection.h"
#include "backend/server/server.h"
#include "backend/server/websocket_outbox.h"
#include "backend/server/worker.h"

#include <QAbstractEventDispatcher>

#include <exception>

namespace halvio::backend {

HttpAcceptor::HttpAcceptor(Server* server, const HttpLimits& limits, int index)
    : m_server(server)
    , m_limits(limits)
    , m_worker(std::make_unique<Worker>(1000 + index, server, server->userConnInfo(),
                                        server->adminConnInfo()))
    , m_outbox(std::make_shared<WebSocketOutbox>(this))
    , m_counters(server->counters()) {}

HttpAcceptor::~HttpAcceptor() {
    m_outbox->detach();
    for (const Held& h : m_held)
        m_counters->cancelled(h.label);
}

void HttpAcceptor::defer(HttpConnection* connection, quint64 seq, bool head, RequestLabel label,
                         DeferredRead read) {
    m_held.push_back({connection, seq, head, std::move(label), std::move(read)});
    if (m_held.size() >= kMaxDeferred) {
        runDeferred();
        return;
    }
    if (m_loopSignals == LoopSignals::Unknown)
        watchLoop();
    if (m_loopSignals == LoopSignals::Connected)
        return;
    // Posted events run once the loop has dispatched every socket this turn found readable.
    if (!m_runQueued) {
        m_runQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_runQueued = false;
                runDeferred();
            },
            Qt::QueuedConnection);
    }
}

void HttpAcceptor::watchLoop() {
    // Qt's own loop says when a pass begins (every socket the last one found readable has been
    // handed out) and when it is about to sleep: the held reads run there, without the write
    // and read of the loop's wake-up descriptor a posted event costs. Another loop gets posts.
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!loop || !loop->inherits("QEventDispatcherUNIX")) {
        m_loopSignals = LoopSignals::Posted;
        return;
    }
    // Until none is left: the loop sleeps next, and nothing else would run a read held meanwhile.
    const auto run = [this] {
        while (!m_held.empty())
            runDeferred();
    };
    connect(loop, &QAbstractEventDispatcher::awake, this, run, Qt::DirectConnection);
    connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, run, Qt::DirectConnection);
    m_loopSignals = LoopSignals::Connected;
}

void HttpAcceptor::runDeferred() {
    if (m_held.empty())
        return;
    std::vector<Held> held;
    held.swap(m_held);
    // A client that went while its read waited gets nothing run for it.
    std::vector<Held*> live;
    std::vector<Worker::Call> calls;
    live.reserve(held.size());
    calls.reserve(held.size());
    for (Held& h : held) {
        if (!h.connection || !h.connection->isOpen()) {
            m_counters->cancelled(h.label);
            continue;
        }
        live.push_back(&h);
        calls.push_back(
            {&h.read.ctx, &h.read.statements,
             Worker::RunOptions{.readOnly = true, .keepOpen = false, .request = &h.read.settings}});
    }
    if (calls.empty())
        return;
    std::vector<std::vector<PgResult>> results = m_worker->runEach(calls);
    for (size_t i = 0; i < live.size(); ++i) {
        Held& h = *live[i];
        HttpResponse r;
        try {
            r = h.read.finish(std::move(results[i])); // one result list for every call
        } catch (const std::exception& e) {
            qCWarning(lcBackend) << "handler failed for" << h.label.path << e.what();
            r = HttpResponse::messageError(500, QStringLiteral("internal error"));
        }
        if (h.connection)
            h.connection->deliver(h.seq, r, h.head, h.label);
        else
            m_counters->cancelled(h.label);
    }
}

void HttpAcceptor::adopt(qintptr descriptor) {
    auto* connection = new HttpConnection(descriptor, m_server, m_limits, m_outbox, this);
    connect(connection, &QObject::destroyed, this,
            [this] { m_open.fetch_sub(1, std::memory_order_relaxed); });
}

} // namespace halvio::backend
