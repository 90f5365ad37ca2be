/*
 * Checks what api::softly makes of a call that answers, fails or is cancelled. A coroutine picks
 * its ending from a string: it returns 7 or throws one of three exceptions. The test wraps it with
 * the fallback -1 and awaits the result, which must be the answer, the fallback, or a failed
 * outcome for a cancellation.
 */
#include "app/core/api_calls.h"
#include "app/core/core_logging.h"
#include "platform/async/cancelled_error.h"
#include "tests/app/core/core_tests.h"
#include "tests/support/await_outcome.h"

#include <QtTest/QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

QCoro::Task<int> failing(QString kind) {
    if (kind == u"refused")
        throw supabase::BackendError(supabase::BackendError::Kind::Rest, 400, u"bad"_s);
    if (kind == u"other")
        throw std::runtime_error("boom");
    if (kind == u"cancelled")
        throw CancelledError();
    co_return 7;
}

} // namespace

class ApiCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A soft call gives its fallback for a failure, but lets a cancellation pass: the caller's
    // owner may be gone.
    void softCallPassesCancellationOn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("value");
        QTest::newRow("answered") << u"none"_s << false << 7;
        QTest::newRow("refused") << u"refused"_s << false << -1;
        QTest::newRow("other failure") << u"other"_s << false << -1;
        // The 0 is never compared, since a cancellation that passes through leaves no value.
        QTest::newRow("request cancelled") << u"cancelled"_s << true << 0;
    }
    void softCallPassesCancellationOn() {
        QFETCH(QString, kind);
        QFETCH(bool, passes);
        QFETCH(int, value);
        QCoro::Task<int> soft = api::softly(failing(kind), -1, lcService, "test call");
        const auto outcome = test::awaitLocal(std::move(soft));
        QCOMPARE(!outcome.ok(), passes);
        // The 0 given to valueOr matches neither 7 nor -1, so a missing value cannot look like an
        // expected one.
        if (!passes)
            QCOMPARE(outcome.valueOr(0), value);
    }
};

HALVIO_CORE_TEST(ApiCallsTest)
#include "api_calls_test.moc"
