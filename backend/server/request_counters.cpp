#include "backend/server/request_counters.h"

#include <QJsonArray>
#include <QMutexLocker>

namespace halvio::backend {

void RequestCounters::cancelled(const RequestLabel& label) {
    if (!label.counted())
        return;
    QMutexLocker lock(&m_mutex);
    // Numbered under the lock, so the list stays in order.
    const quint64 seq = m_cancelled.fetch_add(1, std::memory_order_relaxed) + 1;
    // A path can be as long as the headers allow: keep the list small whatever clients send.
    m_recent.push_back({seq, label.method, label.path.left(kMaxListedPath)});
    if (m_recent.size() > size_t(kRecentCancelled))
        m_recent.pop_front();
}

QJsonObject RequestCounters::snapshot() const {
    QJsonArray recent;
    quint64 cancelled = 0;
    {
        QMutexLocker lock(&m_mutex);
        cancelled = m_cancelled.load(std::memory_order_relaxed);
        for (const Cancelled& c : m_recent)
            recent.append(QJsonObject{{QStringLiteral("seq"), qint64(c.seq)},
                                      {QStringLiteral("method"), QString::fromLatin1(c.method)},
                                      {QStringLiteral("path"), c.path}});
    }
    // Received last: every request is received before it ends, so received never reads
    // below answered + cancelled.
    const quint64 answered = answeredCount();
    const quint64 received = receivedCount();
    return {{QStringLiteral("received"), qint64(received)},
            {QStringLiteral("answered"), qint64(answered)},
            {QStringLiteral("cancelled"), qint64(cancelled)},
            {QStringLiteral("recent_cancelled"), recent}};
}

} // namespace halvio::backend
