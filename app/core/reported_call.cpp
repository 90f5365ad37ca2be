/*
 * Awaits a step inside one try block, so that a failure thrown before or after its first
 * suspension ends in the same handlers.
 */
#include "app/core/reported_call.h"

#include "app/core/error_utils.h"
#include "platform/async/cancelled_error.h"

#include <QObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<> runReported(QObject* owner, const QLoggingCategory& (*category)(), QString what,
                          ReportedStep step, FailureReport report) {
    // Tracks the owner across the await: it may be deleted while the step is suspended, and a
    // plain pointer would not show that.
    QPointer<QObject> self{owner};
    try {
        QCoro::Task<> call = step();
        co_await std::move(call);
    } catch (const CancelledError&) {
        co_return; // the end of a call whose owner went
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(category).noquote() << what + u" error:"_s << ErrorUtils::errorText(e);
        if (report)
            report(e);
    }
}

} // namespace halvio
