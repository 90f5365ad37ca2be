/*
 * Checks that calls made while a SingleFlight run is under way share that run, using a Refresher
 * whose work waits on a gate the test opens. Each call goes through oneShotFrom, so that several
 * can be pending at once and be polled together. The test then resolves or fails the gate and
 * compares what the callers got. The second test destroys the owner before the gate opens and
 * expects its awaiters to end with CancelledError.
 */
#include "platform/async/cancelled_error.h"
#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"
#include "platform/async/single_flight.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"

#include <QObject>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace halvio;
using namespace std::chrono_literals;

namespace {

// Takes the gate by value, so the coroutine frame keeps its own handle and can go on waiting after
// the Refresher is gone.
QCoro::Task<int> valueWhenOpen(OneShot<int> gate) {
    co_return co_await gate;
}

// Stands for a token refresh: every caller shares the refresh in flight.
class Refresher {
public:
    int started = 0;
    OneShot<int> gate;

    QCoro::Task<int> refresh() {
        return m_flight.run([this] {
            // Counted inside the work, not in refresh(): three overlapping calls leave it at 1.
            ++started;
            return valueWhenOpen(gate);
        });
    }
    bool isRunning() const { return m_flight.isRunning(); }

private:
    SingleFlight<int> m_flight;
};

} // namespace

class SingleFlightTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void latecomersShareTheFirstResult_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("value") << false;
        QTest::newRow("error") << true;
    }

    void latecomersShareTheFirstResult() {
        QFETCH(bool, fails);
        Refresher refresher;
        auto a = oneShotFrom(refresher.refresh());
        auto b = oneShotFrom(refresher.refresh());
        auto c = oneShotFrom(refresher.refresh());
        QCOMPARE(refresher.started, 1);
        QVERIFY(refresher.isRunning());
        if (fails)
            refresher.gate.fail(std::runtime_error("refused"));
        else
            refresher.gate.resolve(5);
        QVERIFY(QTest::qWaitFor([&] { return a.isDone() && b.isDone() && c.isDone(); }, 2000));
        for (const auto& shot : {a, b, c}) {
            QCOMPARE(shot.hasError(), fails);
            if (!fails)
                QCOMPARE(shot.value(), 5);
        }
        QVERIFY(!refresher.isRunning());

        // Once done, the next call starts a new run.
        refresher.gate = OneShot<int>();
        auto again = oneShotFrom(refresher.refresh());
        QCOMPARE(refresher.started, 2);
        refresher.gate.resolve(6);
        const auto outcome = test::await(refresher.refresh(), 2s);
        QVERIFY(QTest::qWaitFor([&] { return again.isDone(); }, 2000));
        QCOMPARE(again.value(), 6);
        QVERIFY(outcome.ok());
    }

    void destroyedOwnerCancelsItsAwaiters() {
        auto refresher = std::make_unique<Refresher>();
        // Copied out before the owner goes, since the work still waits on this gate and the test
        // opens it after reset().
        const OneShot<int> gate = refresher->gate;
        auto a = oneShotFrom(refresher->refresh());
        auto b = oneShotFrom(refresher->refresh());
        refresher.reset();
        QVERIFY(QTest::qWaitFor([&] { return a.isDone() && b.isDone(); }, 2000));
        for (const auto& shot : {a, b}) {
            QVERIFY(shot.hasError());
            QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(shot.error()));
        }
        // The work still finishes later and touches nothing of the owner's.
        gate.resolve(1);
        QVERIFY(QTest::qWaitFor([&] { return gate.pendingCount() == 0; }, 2000));
    }
};

HALVIO_REGISTER_TEST(SingleFlightTest)

#include "single_flight_test.moc"
