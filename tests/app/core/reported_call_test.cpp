/*
 * Runs one step through runReported and checks what arrives at the report callback. Each data row
 * picks the exception the step throws, whether the step deletes its owner first, and the text the
 * report should carry. The callback writes into locals of the test, so the call is awaited before
 * the count and the text are compared.
 */
#include "app/core/core_logging.h"
#include "app/core/reported_call.h"
#include "app/core/user_facing_error.h"
#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"
#include "tests/app/core/core_tests.h"
#include "tests/support/await_outcome.h"

#include <QPointer>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace halvio;

class ReportedCallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a failed step leaves: a report only for a failure its owner is still there to show.
    void failureReachesTheReportOnlyWhileItMatters_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("ownerGoes");
        QTest::addColumn<QString>("reported");
        QTest::newRow("success") << u"none"_s << false << QString();
        QTest::newRow("refused call") << u"backend"_s << false << u"denied"_s;
        QTest::newRow("own error") << u"user"_s << false << u"لا يمكن"_s;
        QTest::newRow("owner gone first") << u"backend"_s << true << QString();
        QTest::newRow("cancelled request") << u"cancelled"_s << false << QString();
    }
    void failureReachesTheReportOnlyWhileItMatters() {
        QFETCH(QString, failure);
        QFETCH(bool, ownerGoes);
        QFETCH(QString, reported);
        auto* owner = new QObject;
        QPointer<QObject> alive{owner};
        int reports = 0;
        QString text;
        const ReportedStep step = [owner, failure, ownerGoes]() -> QCoro::Task<> {
            // The owner goes before the throw, so runReported meets the exception when nobody is
            // left to show it.
            if (ownerGoes)
                delete owner;
            if (failure == u"backend")
                throw supabase::BackendError(supabase::BackendError::Kind::Rest, 403, u"denied"_s);
            if (failure == u"user")
                throw UserFacingError(u"لا يمكن"_s);
            if (failure == u"cancelled")
                throw CancelledError();
            co_return;
        };
        const FailureReport report = [&](const std::exception& e) {
            ++reports;
            text = QString::fromUtf8(e.what());
        };
        QCoro::Task<> call = runReported(owner, lcService, u"test"_s, step, report);
        const auto outcome = test::awaitLocal(std::move(call));
        // The call itself must end well in all rows: a failure of the step goes to the report, not
        // to the awaiting caller.
        QVERIFY2(outcome.ok(), qPrintable(outcome.describe()));
        // An empty expected text means no report at all, so "denied" asks for exactly one call and
        // the cancelled row for none.
        QCOMPARE(reports, reported.isEmpty() ? 0 : 1);
        QCOMPARE(text, reported);
        // QPointer turns null once the step has deleted the owner, and deleting null does nothing,
        // so the owner is freed once in either case.
        delete alive.data();
    }
};

HALVIO_CORE_TEST(ReportedCallTest)
#include "reported_call_test.moc"
