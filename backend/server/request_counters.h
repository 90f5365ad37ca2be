#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <atomic>
#include <deque>

namespace halvio::backend {

// The method and path of a request read in full, carried with its answer so that an answer no
// client is left to read is counted (and listed) as cancelled. Empty for the connection's own
// refusals, which are not counted.
struct RequestLabel {
    QByteArray method;
    QString path;
    bool counted() const { return !method.isEmpty(); }
};

// What became of the requests the server read in full: answered, or cancelled because the
// client went away before its answer was written. Counting is an atomic increment; only a
// cancellation takes the lock, to keep the last few in a list (method and path, never a query
// string, header or body: those may carry tokens).
class RequestCounters {
public:
    static constexpr int kRecentCancelled = 1024;
    static constexpr int kMaxListedPath = 512; // characters of a path kept in the list

    void received() { m_received.fetch_add(1, std::memory_order_relaxed); }
    void answered() { m_answered.fetch_add(1, std::memory_order_relaxed); }
    void cancelled(const RequestLabel& label);

    quint64 receivedCount() const { return m_received.load(std::memory_order_relaxed); }
    quint64 answeredCount() const { return m_answered.load(std::memory_order_relaxed); }
    quint64 cancelledCount() const { return m_cancelled.load(std::memory_order_relaxed); }

    // {"received","answered","cancelled","recent_cancelled":[{"seq","method","path"}]}, where
    // seq is the cancelled count that request made (oldest first).
    QJsonObject snapshot() const;

private:
    struct Cancelled {
        quint64 seq;
        QByteArray method;
        QString path;
    };
    std::atomic<quint64> m_received{0};
    std::atomic<quint64> m_answered{0};
    std::atomic<quint64> m_cancelled{0};
    mutable QMutex m_mutex;
    std::deque<Cancelled> m_recent;
};

} // namespace halvio::backend
