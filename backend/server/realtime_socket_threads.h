#pragma once

#include <QObject>
#include <QThread>

#include <memory>
#include <vector>

namespace halvio::backend {

// The threads realtime sockets are read and written on: no one event loop waits on thousands
// of sockets, and a change's frames to many sockets are written in parallel. The channels stay
// with the service on its own thread; these threads only move frames.
class RealtimeSocketThreads {
public:
    explicit RealtimeSocketThreads(int count);
    // Ends the threads; a socket still on one is deleted as its thread finishes.
    ~RealtimeSocketThreads();
    RealtimeSocketThreads(const RealtimeSocketThreads&) = delete;
    RealtimeSocketThreads& operator=(const RealtimeSocketThreads&) = delete;

    // An object living on the thread the next socket goes to, in turn: the context of the
    // calls made to that thread.
    QObject* next();

private:
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::vector<std::unique_ptr<QObject>> m_homes; // one on each thread
    size_t m_next = 0;
};

} // namespace halvio::backend
