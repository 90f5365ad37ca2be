#include "platform/async/one_shot.h"
#include "platform/supabase/backend_error.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"

#include <QCoro/QCoroTimer>
#include <QObject>
#include <QTest>

#include <chrono>
#include <stdexcept>

using namespace halvio;
using namespace std::chrono_literals;

namespace {

enum class Ending { Value, BackendError, OtherError, Never };

// `Never` waits on `gate`, which the test opens once it has seen the timeout.
QCoro::Task<int> endAs(Ending ending, OneShot<> gate) {
    co_await QCoro::sleepFor(1ms);
    if (ending == Ending::BackendError)
        throw supabase::BackendError(supabase::BackendError::Kind::Rest, 409,
                                     QStringLiteral("taken"), QStringLiteral("23505"));
    if (ending == Ending::OtherError)
        throw std::runtime_error("disk full");
    if (ending == Ending::Never)
        co_await gate;
    co_return 7;
}

// Writes into the caller's local once it wakes, as the tests' tasks over their locals do.
QCoro::Task<> writeLater(std::chrono::milliseconds after, int& into) {
    co_await QCoro::sleepFor(after);
    into = 1;
}

} // namespace

class AwaitOutcomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tellsHowTheTaskEnded_data() {
        QTest::addColumn<int>("endingIndex");
        QTest::addColumn<QString>("described");
        QTest::newRow("value") << int(Ending::Value) << QStringLiteral("value");
        QTest::newRow("backend error")
            << int(Ending::BackendError) << QStringLiteral("backend error 23505 taken");
        QTest::newRow("other error")
            << int(Ending::OtherError) << QStringLiteral("error disk full");
        QTest::newRow("no answer") << int(Ending::Never) << QStringLiteral("no answer in time");
    }
    void tellsHowTheTaskEnded() {
        QFETCH(int, endingIndex);
        const auto ending = Ending(endingIndex);
        QFETCH(QString, described);
        const OneShot<> gate;
        // Only the task that never ends meets the limit.
        const auto limit = ending == Ending::Never ? 100ms : 20000ms;
        const auto out = test::await(endAs(ending, gate), limit);
        gate.resolve();
        QCOMPARE(out.describe(), described);
        QCOMPARE(out.ok(), ending == Ending::Value);
        QCOMPARE(out.timedOut(), ending == Ending::Never);
        QCOMPARE(out.valueOr(-1), ending == Ending::Value ? 7 : -1);
        QCOMPARE(bool(out.exception),
                 ending == Ending::BackendError || ending == Ending::OtherError);
    }

    // A task over the caller's locals that outlives its limit is waited out before the timeout
    // is told: the caller's frame is still there when the task writes into it.
    void lateTaskOverLocalsIsWaitedOut() {
        int written = 0;
        const auto late = test::awaitLocal(writeLater(300ms, written), 20ms);
        QVERIFY(late.timedOut());
        QCOMPARE(written, 1);

        int quick = 0;
        const auto inTime = test::awaitLocal(writeLater(1ms, quick), 20s);
        QVERIFY2(inTime.ok(), qPrintable(inTime.describe()));
        QCOMPARE(quick, 1);
    }
};

HALVIO_REGISTER_TEST(AwaitOutcomeTest)

#include "await_outcome_test.moc"
