#pragma once

#include "tests/support/backend_harness.h"

#include <QString>

namespace halvio::test {

// One reader whose reads of profiles and comments (and of rt_slow_feed_read) wait on the server
// (tests/backend/request_owners), so that a test can close a screen while they are still
// there; and the server's own count of the requests whose client went away first. The mark is
// taken off when this goes.
//
//     SlowReads slow(harness, reader.userId(), 2000);
//     QVERIFY(waitFor([&] { return slow.waiting() > 0; }, 20000));
//     const qint64 mark = slow.cancelledMark();
//     page.reset();
//     QVERIFY(waitFor([&] { return slow.cancelledSince(mark, u"/rest/v1/profiles"_s) > 0; }));
class SlowReads {
public:
    SlowReads(const BackendHarness& harness, QString readerId, int ms);
    ~SlowReads();
    SlowReads(const SlowReads&) = delete;
    SlowReads& operator=(const SlowReads&) = delete;

    bool marked() const { return m_marked; }
    // The reader's reads waiting on the server now.
    int waiting() const;
    // How many requests the server counted as cancelled so far: a point to count from.
    qint64 cancelledMark() const;
    // The requests to `path` the server counted as cancelled after `mark`.
    int cancelledSince(qint64 mark, const QString& path) const;

private:
    const BackendHarness& m_harness;
    QString m_readerId;
    bool m_marked = false;
};

} // namespace halvio::test
