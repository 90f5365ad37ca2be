#include "backend/server/worker_pool.h"

#include "backend/server/worker.h"

namespace halvio::backend {

WorkerPool::WorkerPool(Server* server, int threads, QByteArray userConnInfo,
                       QByteArray adminConnInfo)
    : m_server(server)
    , m_userConnInfo(std::move(userConnInfo))
    , m_adminConnInfo(std::move(adminConnInfo)) {
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this, i] { run(i); });
}

WorkerPool::~WorkerPool() {
    stop();
}

void WorkerPool::submit(std::function<void(Worker&)> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(job));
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
    m_threads.clear();
}

void WorkerPool::run(int index) {
    Worker worker(index, m_server, m_userConnInfo, m_adminConnInfo);
    for (;;) {
        std::function<void(Worker&)> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job(worker);
    }
}

} // namespace halvio::backend
