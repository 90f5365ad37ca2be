#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace halvio::backend {

class Server;
class Worker;

// A fixed set of threads, each with its own database connections. Jobs run in arrival order
// on whichever thread is free; a job hands its result back to the server thread itself
// (QMetaObject::invokeMethod), so a slow query never blocks the accept loop.
// Background jobs (realtime read-backs of a change) wait behind every other job and take at most
// half of the threads: a burst of changes fanned out to many subscribers queues thousands of
// them, and a channel join, a broadcast's check or a request handed to the pool must not wait
// behind that queue, nor the read-backs hold every database connection the pool has.
class WorkerPool {
public:
    WorkerPool(Server* server, int threads, QByteArray userConnInfo, QByteArray adminConnInfo);
    ~WorkerPool();

    void submit(std::function<void(Worker&)> job);
    void submitBackground(std::function<void(Worker&)> job);
    void stop(); // finishes queued jobs, joins the threads
    int size() const { return int(m_threads.size()); }
    int backgroundLimit() const { return m_backgroundLimit; }

private:
    void run(int index);
    bool canRunBackground() const {
        return !m_background.empty() && m_runningBackground < m_backgroundLimit;
    }

    Server* m_server;
    QByteArray m_userConnInfo;
    QByteArray m_adminConnInfo;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void(Worker&)>> m_queue;
    std::deque<std::function<void(Worker&)>> m_background;
    int m_backgroundLimit = 1;
    int m_runningBackground = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace halvio::backend
