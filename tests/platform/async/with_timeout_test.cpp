/*
 * Checks withTimeout from both sides of the limit: a task that answers in time passes its value
 * through, and one that doesn't makes the awaiter end with an error while the task itself runs on.
 * CappedWriter adds an owner that may be destroyed while its write is pending, with a QPointer
 * telling the resumed coroutine whether its members still exist. The tests end the abandoned work
 * too, by waiting for it or by opening its gate.
 */
#include "platform/async/one_shot.h"
#include "platform/async/timeout_error.h"
#include "platform/async/with_timeout.h"
#include "tests/support/await_outcome.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"

#include <QCoro/QCoroTimer>
#include <QObject>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <memory>

using namespace halvio;
using namespace std::chrono_literals;

namespace {

// Sets `ended` only after the sleep, so the flag tells whether the task ran to its end. It is
// shared, because the task can outlive the await that gave up on it.
QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int value,
                             std::shared_ptr<bool> ended) {
    co_await QCoro::sleepFor(delay);
    *ended = true;
    co_return value;
}

QCoro::Task<int> answerWhenOpen(OneShot<int> gate) {
    co_return co_await gate;
}

// Waits for a capped write and notes the outcome, unless it was destroyed meanwhile.
class CappedWriter : public QObject {
public:
    QString outcome;

    QCoro::Task<> write(OneShot<int> gate, std::shared_ptr<int> resumedAfterDeath) {
        // Taken before the first suspension, while `this` is surely alive. After the co_await the
        // writer may be gone, so both paths test `self` before they touch `outcome`.
        QPointer self{this};
        try {
            co_await withTimeout(answerWhenOpen(gate), 50ms);
        } catch (const TimeoutError&) {
            if (!self) {
                // Counted in memory the test shares, as the writer's own members no longer exist
                // here.
                ++*resumedAfterDeath;
                co_return;
            }
            outcome = QStringLiteral("timed out");
            co_return;
        }
        if (self)
            outcome = QStringLiteral("written");
    }
};

} // namespace

class WithTimeoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersWithinOrPastTheLimit_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("well within") << 0 << 1000 << false;
        QTest::newRow("past the limit") << 1000 << 30 << true;
    }

    void answersWithinOrPastTheLimit() {
        QFETCH(int, delayMs);
        QFETCH(int, limitMs);
        QFETCH(bool, timesOut);
        const auto ended = std::make_shared<bool>(false);
        const auto outcome =
            test::await(withTimeout(answerAfter(std::chrono::milliseconds(delayMs), 7, ended),
                                    std::chrono::milliseconds(limitMs)),
                        5s);
        QVERIFY(!outcome.timedOut()); // the watchdog never fires: withTimeout answers itself
        if (timesOut) {
            QCOMPARE(outcome.kind, test::Outcome<int>::Kind::OtherError);
            QCOMPARE(outcome.otherError, QStringLiteral("timed out"));
            // The task itself runs on to its end; nothing of it is left behind.
            QVERIFY(!*ended);
            QVERIFY(QTest::qWaitFor([&] { return *ended; }, 5000));
        } else {
            QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
            QCOMPARE(*outcome.value, 7);
        }
    }

    void lateAnswerAfterTheLimitIsDropped() {
        OneShot<int> gate;
        CappedWriter writer;
        auto resumedAfterDeath = std::make_shared<int>(0);
        // The gate is still closed, so the 50 ms limit is what ends this write.
        const auto outcome = test::await(writer.write(gate, resumedAfterDeath), 5s);
        QVERIFY(outcome.ok());
        QCOMPARE(writer.outcome, QStringLiteral("timed out"));
        gate.resolve(1); // the work ends after its awaiter gave up
        QVERIFY(QTest::qWaitFor([&] { return gate.pendingCount() == 0; }, 2000));
        QCOMPARE(writer.outcome, QStringLiteral("timed out"));
    }

    void ownerDestroyedBeforeTheLimit() {
        OneShot<int> gate;
        auto writer = std::make_unique<CappedWriter>();
        auto resumedAfterDeath = std::make_shared<int>(0);
        // A QCoro task starts running when called, so the write has already set its guard and is
        // waiting when the writer is destroyed on the next line.
        auto task = writer->write(gate, resumedAfterDeath);
        writer.reset();
        const auto outcome = test::await(std::move(task), 5s);
        QVERIFY(outcome.ok());
        QCOMPARE(*resumedAfterDeath, 1); // resumed, saw its guard empty, touched nothing
        // The late answer still goes nowhere, and the abandoned task ends with it.
        gate.resolve(7);
        QVERIFY(test::staysTrue([&] { return *resumedAfterDeath == 1; }, 50ms));
    }
};

HALVIO_REGISTER_TEST(WithTimeoutTest)

#include "with_timeout_test.moc"
