#include "platform/async/side_thread.h"
#include "tests/support/test_registry.h"

#include <QObject>
#include <QTest>

#include <atomic>
#include <vector>

#include <sched.h>

using namespace halvio;

namespace {

std::vector<int> processorsOf(const cpu_set_t& set) {
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

// Keeps the calling thread on `cpus` until it goes out of scope.
class PinnedTo {
public:
    explicit PinnedTo(const std::vector<int>& cpus) {
        sched_getaffinity(0, sizeof _before, &_before);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : cpus)
            CPU_SET(cpu, &set);
        _pinned = sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~PinnedTo() { sched_setaffinity(0, sizeof _before, &_before); }
    bool pinned() const { return _pinned; }

private:
    cpu_set_t _before;
    bool _pinned = false;
};

} // namespace

class SideThreadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A side thread starts where its creator is not, and may then use every processor the
    // creator may.
    void startsBesideItsCreator() {
        cpu_set_t allowed;
        QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        const std::vector<int> cpus = processorsOf(allowed);
        if (cpus.size() < 2)
            QSKIP("one processor only");
        const PinnedTo pin({cpus[0], cpus[1]});
        QVERIFY(pin.pinned());
        QVERIFY(SideThread::runsBeside());
        // Left to Linux, most such threads start on their creator's processor; placed, a
        // rare one may still be moved there by a busy machine between its start and its first
        // look, so one such is allowed.
        int checked = 0;
        int besideCreator = 0;
        for (int attempt = 0; attempt < 40 && checked < 10; ++attempt) {
            std::atomic<int> startedOn{-1};
            cpu_set_t afterStart;
            CPU_ZERO(&afterStart);
            const int before = sched_getcpu();
            SideThread thread([&] {
                sched_getaffinity(0, sizeof afterStart, &afterStart);
                startedOn = sched_getcpu();
            });
            const int after = sched_getcpu();
            // Busy meanwhile, as a creator that overlaps its work with the thread's is.
            while (startedOn.load() < 0) {
            }
            thread.join();
            QVERIFY(!thread.joinable());
            QVERIFY(startedOn == cpus[0] || startedOn == cpus[1]);
            QCOMPARE(CPU_COUNT(&afterStart), 2);
            QVERIFY(CPU_ISSET(cpus[0], &afterStart) && CPU_ISSET(cpus[1], &afterStart));
            // The creator stayed on one processor while it started the thread.
            if (before == after) {
                besideCreator += startedOn == before ? 1 : 0;
                ++checked;
            }
        }
        QVERIFY(checked >= 5);
        QVERIFY2(besideCreator <= 1, qPrintable(QString::number(besideCreator)));
    }

    // On a single processor there is nowhere else: the thread runs there.
    void runsOnTheOnlyProcessor() {
        const int here = sched_getcpu();
        const PinnedTo pin({here});
        QVERIFY(pin.pinned());
        QVERIFY(!SideThread::runsBeside());
        std::atomic<int> ranOn{-1};
        SideThread thread([&] { ranOn = sched_getcpu(); });
        thread.join();
        QCOMPARE(ranOn.load(), here);
    }

    // Each thread is joined before it goes: on destruction, and when another takes its place.
    void joinsBeforeItGoes() {
        std::atomic<int> done{0};
        {
            SideThread first([&] {
                QTest::qSleep(50);
                ++done;
            });
            QVERIFY(first.joinable());
            first = SideThread([&] { done += 10; });
            QCOMPARE(done.load() % 10, 1); // the first had ended before the second took its place
            SideThread moved(std::move(first));
            QVERIFY(!first.joinable());
            QVERIFY(moved.joinable());
        }
        QCOMPARE(done.load(), 11);
        SideThread none;
        QVERIFY(!none.joinable());
        none.join();
    }
};

HALVIO_REGISTER_TEST(SideThreadTest)

#include "side_thread_test.moc"
