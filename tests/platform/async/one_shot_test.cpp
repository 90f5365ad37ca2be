#include "manual_coroutine.h"

#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"
#include "platform/async/post_to_event_loop.h"
#include "tests/support/await_outcome.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace halvio;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> awaitOneShotPlusOne(OneShot<int> shot, std::shared_ptr<int> resumed) {
    const int value = co_await shot;
    ++*resumed;
    co_return value + 1;
}

test::ManualCoroutine awaitOneShotManually(OneShot<int> shot, int* resumed) {
    co_await shot;
    ++*resumed;
}

// Stands for an object whose end a caller waits for: it resolves its OneShot when it is done,
// and its destruction resolves it too, so no waiter is left behind.
class WorkWithEnd : public QObject {
public:
    WorkWithEnd() { m_end.resolveOnDestroy(this, -1); }
    OneShot<int> end() const { return m_end; }
    void finish(int code) { m_end.resolve(code); }

private:
    OneShot<int> m_end;
};

QCoro::Task<> printWhenResolved(OneShot<int> shot) {
    const int value = co_await shot;
    // Work resumed then is told the application goes, so it starts nothing new.
    std::printf("resumed with %d, going %d\n", value, int(applicationIsGoing()));
    std::fflush(stdout);
}

} // namespace

namespace halvio::test {

// The program run by queuedWaiterEndsWhenTheApplicationGoes: resolves a OneShot a coroutine
// waits on and leaves before the event loop ever turns.
int resolveThenLeave(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    OneShot<int> shot;
    printWhenResolved(shot);
    shot.resolve(5);
    return 0;
}

} // namespace halvio::test

class OneShotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void waitersResumeFromTheEventLoop() {
        OneShot<int> shot;
        auto resumed = std::make_shared<int>(0);
        auto first = awaitOneShotPlusOne(shot, resumed);
        auto second = awaitOneShotPlusOne(shot, resumed);
        QCOMPARE(shot.pendingCount(), 2);

        QVERIFY(shot.resolve(41));
        QVERIFY(!shot.resolve(7)); // first result wins
        QCOMPARE(*resumed, 0);     // never inside resolve()

        const auto a = test::await(std::move(first), 2s);
        const auto b = test::await(std::move(second), 2s);
        QVERIFY2(a.ok() && b.ok(), qPrintable(a.describe() + u' ' + b.describe()));
        QCOMPARE(*a.value, 42);
        QCOMPARE(*b.value, 42);
        QCOMPARE(*resumed, 2);
    }

    void failureReachesEveryAwaiter() {
        OneShot<int> shot;
        auto resumed = std::make_shared<int>(0);
        auto first = awaitOneShotPlusOne(shot, resumed);
        shot.fail(std::runtime_error("refused"));
        const auto a = test::await(std::move(first), 2s);
        QCOMPARE(a.kind, test::Outcome<int>::Kind::OtherError);
        QCOMPARE(a.otherError, QStringLiteral("refused"));
        // A late awaiter sees the same failure at once.
        const auto late = test::await(awaitOneShotPlusOne(shot, resumed), 2s);
        QCOMPARE(late.otherError, QStringLiteral("refused"));
        QCOMPARE(*resumed, 0);
    }

    void destroyedFrameIsNeverResumed() {
        OneShot<int> shot;
        int resumed = 0;
        {
            auto gone = awaitOneShotManually(shot, &resumed);
            auto kept = awaitOneShotManually(shot, &resumed);
            QCOMPARE(shot.pendingCount(), 2);
            gone.destroy();
            QCOMPARE(shot.pendingCount(), 1);
            shot.resolve(1);
            QVERIFY(QTest::qWaitFor([&] { return kept.done(); }, 2000));
        }
        QCOMPARE(resumed, 1);
    }

    void callbacksDroppedWithTheirContext() {
        OneShot<int> shot;
        int calls = 0;
        auto context = std::make_unique<QObject>();
        QObject keeper;
        shot.then(context.get(), [&](int) { ++calls; });
        shot.then(&keeper, [&](int v) { calls += v; });
        context.reset();
        shot.resolve(10);
        QVERIFY(QTest::qWaitFor([&] { return calls != 0; }, 2000));
        QVERIFY(test::staysTrue([&] { return calls == 10; }, 100ms));

        // Added after the result is known: still called, from the event loop.
        shot.then(&keeper, [&](int v) { calls += v; });
        QCOMPARE(calls, 10);
        QVERIFY(QTest::qWaitFor([&] { return calls == 20; }, 2000));
    }

    void ownerDestroyedResolvesWithFallback_data() {
        QTest::addColumn<bool>("finishFirst");
        QTest::addColumn<int>("expected");
        QTest::newRow("finished, then destroyed") << true << 3;
        QTest::newRow("destroyed while running") << false << -1;
    }

    void ownerDestroyedResolvesWithFallback() {
        QFETCH(bool, finishFirst);
        QFETCH(int, expected);
        auto work = std::make_unique<WorkWithEnd>();
        auto resumed = std::make_shared<int>(0);
        auto waiter = awaitOneShotPlusOne(work->end(), resumed);
        if (finishFirst)
            work->finish(3);
        work.reset();
        const auto outcome = test::await(std::move(waiter), 2s);
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
        QCOMPARE(*outcome.value, expected + 1);
    }

    void taskResultSharedThroughOneShot() {
        OneShot<int> gate;
        auto resumed = std::make_shared<int>(0);
        const OneShot<int> shot = oneShotFrom(awaitOneShotPlusOne(gate, resumed));
        QVERIFY(!shot.isDone());
        gate.resolve(1);
        QVERIFY(QTest::qWaitFor([&] { return shot.isDone(); }, 2000));
        QCOMPARE(shot.value(), 2);
    }

    void queuedWaiterEndsWhenTheApplicationGoes() {
        QVERIFY(!applicationIsGoing());
        // Resolved just before the application goes, with the loop never turning again (the
        // end of a test program, or after exec() returned): the waiter still resumes.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--resolve-then-leave")});
        QVERIFY(child.waitForFinished(int(test::kAwaitLimit.count())));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("resumed with 5, going 1"));
    }
};

HALVIO_REGISTER_TEST(OneShotTest)

#include "one_shot_test.moc"
