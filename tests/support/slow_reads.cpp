/*
 * Puts one reader's row into a server table for the object's lifetime and reads server counters
 * through admin requests. The constructor inserts the row and polls until a separate request sees
 * it, and the destructor deletes a marked row. Cancellations are counted by difference: take
 * cancelledMark() first, then pass it to cancelledSince().
 */
#include "tests/support/slow_reads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace halvio::test {

namespace {

// A failed request or a body that is not a JSON object gives an empty object, which callers read
// as a count of 0 and an empty list.
QJsonObject serverCounts(const BackendHarness& harness) {
    const auto r = harness.admin("GET", QStringLiteral("/debug/v1/requests"));
    if (!r.ok() || r.value->status != 200)
        return {};
    return QJsonDocument::fromJson(r.value->body).object();
}

} // namespace

SlowReads::SlowReads(const BackendHarness& harness, QString readerId, int ms)
    : m_harness(harness)
    , m_readerId(std::move(readerId)) {
    const QJsonObject row{{QStringLiteral("user_id"), m_readerId}, {QStringLiteral("ms"), ms}};
    if (m_harness.adminRest("POST", QStringLiteral("/rest/v1/rt_slow_readers"), row)
            .toArray()
            .size() != 1)
        return;
    // Marked once another request sees the row: the reader's next read waits.
    const QString path =
        QStringLiteral("/rest/v1/rt_slow_readers?select=user_id&user_id=eq.") + m_readerId;
    m_marked = QTest::qWaitFor(
        [&] { return m_harness.adminRest("GET", path).toArray().size() == 1; }, 10000);
}

SlowReads::~SlowReads() {
    if (m_marked)
        m_harness.admin("DELETE",
                        QStringLiteral("/rest/v1/rt_slow_readers?user_id=eq.") + m_readerId);
}

int SlowReads::waiting() const {
    const QJsonObject args{{QStringLiteral("reader"), m_readerId}};
    const auto r =
        m_harness.admin("POST", QStringLiteral("/rest/v1/rpc/rt_slow_reads_waiting"), args);
    // A failed call reads as no waiting reads, so a polling caller just asks again.
    if (!r.ok() || r.value->status != 200)
        return 0;
    return r.value->body.trimmed().toInt();
}

qint64 SlowReads::cancelledMark() const {
    return serverCounts(m_harness).value(QLatin1String("cancelled")).toInteger();
}

int SlowReads::cancelledSince(qint64 mark, const QString& path) const {
    int n = 0;
    const QJsonArray recent =
        serverCounts(m_harness).value(QLatin1String("recent_cancelled")).toArray();
    // The mark itself is excluded: with mark 7 and entries 7, 8 and 9 all on `path`, the result is
    // 2.
    for (const QJsonValue& v : recent)
        if (v[QLatin1String("seq")].toInteger() > mark &&
            v[QLatin1String("path")].toString() == path)
            ++n;
    return n;
}

} // namespace halvio::test
