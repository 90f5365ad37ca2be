/*
 * Checks that a SerialQueue runs its steps one at a time in the order they were added, goes on
 * after a failed step, and cancels waiting steps when it is destroyed. Steps are coroutines held
 * back by OneShot gates, so a test decides when each may end, and a shared log shows what started
 * and ended.
 */
#include "platform/async/cancelled_error.h"
#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"
#include "platform/async/serial_queue.h"
#include "tests/support/await_outcome.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"

#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace halvio;
using namespace std::chrono_literals;

namespace {

// One step: notes its start and end in `log` and ends when its gate opens.
QCoro::Task<QString> loggedStep(QString name, OneShot<> gate, std::shared_ptr<QStringList> log) {
    log->append(name + QStringLiteral(" start"));
    co_await gate;
    log->append(name + QStringLiteral(" end"));
    co_return name;
}

// The co_return is never reached, but it makes this function a coroutine, so the exception is kept
// in the task and not thrown out of the call.
QCoro::Task<> failingStep() {
    throw std::runtime_error("write refused");
    co_return;
}

} // namespace

class SerialQueueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsRunOneAfterTheOther() {
        SerialQueue queue;
        auto log = std::make_shared<QStringList>();
        OneShot<> gateA, gateB, gateC;
        // The lambda copies the gate and the log pointer. Copies of a OneShot share one result, so
        // resolving gateA in the test opens the gate inside the step.
        auto a =
            oneShotFrom(queue.run([=] { return loggedStep(QStringLiteral("a"), gateA, log); }));
        auto b =
            oneShotFrom(queue.run([=] { return loggedStep(QStringLiteral("b"), gateB, log); }));
        auto c =
            oneShotFrom(queue.run([=] { return loggedStep(QStringLiteral("c"), gateC, log); }));
        QCOMPARE(queue.size(), 3);
        QVERIFY(log->isEmpty()); // each step starts on a turn of the event loop

        // Opening a later gate first changes nothing: b waits for a.
        gateC.resolve();
        gateB.resolve();
        QVERIFY(QTest::qWaitFor([&] { return !log->isEmpty(); }, 2000));
        QVERIFY(
            test::staysTrue([&] { return *log == QStringList{QStringLiteral("a start")}; }, 100ms));
        gateA.resolve();
        // Waiting for c is enough, since it runs last and cannot end before a and b have.
        QVERIFY(QTest::qWaitFor([&] { return c.isDone(); }, 2000));
        const QStringList expected{QStringLiteral("a start"), QStringLiteral("a end"),
                                   QStringLiteral("b start"), QStringLiteral("b end"),
                                   QStringLiteral("c start"), QStringLiteral("c end")};
        QCOMPARE(*log, expected);
        QCOMPARE(a.value(), QStringLiteral("a"));
        QCOMPARE(b.value(), QStringLiteral("b"));
        QVERIFY(queue.isIdle());
    }

    void failedStepDoesNotStopTheQueue() {
        SerialQueue queue;
        auto log = std::make_shared<QStringList>();
        OneShot<> open;
        // Opened beforehand, so the step that follows the failure has nothing to hold it back.
        open.resolve();
        const auto failed = test::await(queue.run([] { return failingStep(); }), 2s);
        QCOMPARE(failed.kind, test::Outcome<void>::Kind::OtherError);
        QCOMPARE(failed.otherError, QStringLiteral("write refused"));
        const auto next =
            test::await(queue.run([=] { return loggedStep(QStringLiteral("n"), open, log); }), 2s);
        QVERIFY2(next.ok(), qPrintable(next.describe()));
        QCOMPARE(*next.value, QStringLiteral("n"));
    }

    void destroyedQueueCancelsStepsNotStarted() {
        auto queue = std::make_unique<SerialQueue>();
        auto log = std::make_shared<QStringList>();
        OneShot<> gateA, gateB;
        auto a =
            oneShotFrom(queue->run([=] { return loggedStep(QStringLiteral("a"), gateA, log); }));
        auto b =
            oneShotFrom(queue->run([=] { return loggedStep(QStringLiteral("b"), gateB, log); }));
        // Waits until a has started, so that the destruction finds one step running and one still
        // queued.
        QVERIFY(QTest::qWaitFor([&] { return !log->isEmpty(); }, 2000));
        queue.reset();

        // gateB is still closed, so b can be done only through the cancellation.
        QVERIFY(QTest::qWaitFor([&] { return b.isDone(); }, 2000));
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(b.error()));
        // The running step ends normally; the cancelled one never starts.
        gateA.resolve();
        gateB.resolve();
        QVERIFY(QTest::qWaitFor([&] { return a.isDone(); }, 2000));
        QCOMPARE(a.value(), QStringLiteral("a"));
        QVERIFY(test::staysTrue([&] { return !log->contains(QStringLiteral("b start")); }, 100ms));
    }
};

HALVIO_REGISTER_TEST(SerialQueueTest)

#include "serial_queue_test.moc"
