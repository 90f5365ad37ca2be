/*
 * Starts a fixed set of event-loop threads, each paired with a plain object living on it, and
 * hands those objects out in rotation.
 */
#include "backend/server/realtime_socket_threads.h"

#include <algorithm>

namespace halvio::backend {

RealtimeSocketThreads::RealtimeSocketThreads(int count) {
    // A count of zero or less still gives one thread, so the modulo in next() never divides by
    // zero.
    for (int i = 0; i < std::max(1, count); ++i) {
        auto t = std::make_unique<QThread>();
        t->setObjectName(QStringLiteral("realtime-io-%1").arg(i));
        auto home = std::make_unique<QObject>();
        home->moveToThread(t.get());
        t->start();
        m_threads.push_back(std::move(t));
        m_homes.push_back(std::move(home));
    }
}

RealtimeSocketThreads::~RealtimeSocketThreads() {
    for (auto& t : m_threads)
        t->quit();
    for (auto& t : m_threads)
        t->wait();
    m_homes.clear(); // their threads have finished
}

QObject* RealtimeSocketThreads::next() {
    QObject* home = m_homes[m_next].get();
    m_next = (m_next + 1) % m_homes.size();
    return home;
}

} // namespace halvio::backend
