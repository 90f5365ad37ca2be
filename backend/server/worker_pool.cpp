/*
 * Hands queued jobs to a fixed set of threads under one mutex and one condition variable. Each
 * thread loops in run: it takes an ordinary job if there is one, else a background job while fewer
 * than the limit are running. Both queues, the running count and the stop flag are touched only
 * under the mutex; jobs run outside it.
 */
#include "backend/server/worker_pool.h"

#include "backend/server/worker.h"

#include <algorithm>

namespace halvio::backend {

// Threads start in the body, once every member they read is initialised. The limit is half the
// threads but at least 1: 8 threads give 4, and 1 gives 1, so background work can still advance.
WorkerPool::WorkerPool(Server* server, int threads, QByteArray userConnInfo,
                       QByteArray adminConnInfo)
    : m_server(server)
    , m_userConnInfo(std::move(userConnInfo))
    , m_adminConnInfo(std::move(adminConnInfo))
    , m_backgroundLimit(std::max(1, threads / 2)) {
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this, i] { run(i); });
}

WorkerPool::~WorkerPool() {
    stop();
}

void WorkerPool::submit(std::function<void(Worker&)> job) {
    {
        std::lock_guard lock(m_mutex);
        // A job submitted after stop is dropped without being run.
        if (m_stopping)
            return;
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::submitBackground(std::function<void(Worker&)> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_background.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        if (t.joinable())
            t.join();
    // Lets the destructor call stop again after an explicit stop: nothing is left to join.
    m_threads.clear();
}

void WorkerPool::run(int index) {
    // Built on the thread that uses it and destroyed when the loop returns.
    Worker worker(index, m_server, m_userConnInfo, m_adminConnInfo);
    for (;;) {
        std::function<void(Worker&)> job;
        bool background = false;
        {
            std::unique_lock lock(m_mutex);
            // Stopping drains both queues before the thread ends.
            m_wake.wait(lock, [this] {
                return !m_queue.empty() || canRunBackground() ||
                       (m_stopping && m_background.empty());
            });
            if (!m_queue.empty()) {
                job = std::move(m_queue.front());
                m_queue.pop_front();
            } else if (canRunBackground()) {
                job = std::move(m_background.front());
                m_background.pop_front();
                background = true;
                ++m_runningBackground;
            } else {
                // Reached only when stopping with both queues empty.
                return;
            }
        }
        job(worker);
        if (background) {
            {
                // Lowered before the wake-up, so woken threads see the free slot. During a stop
                // this also wakes threads waiting for the background queue to drain.
                std::lock_guard lock(m_mutex);
                --m_runningBackground;
            }
            // A thread held back by the limit may take the next background job now.
            m_wake.notify_all();
        }
    }
}

} // namespace halvio::backend
