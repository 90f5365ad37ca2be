#include "app/core/reported_call.h"

#include "app/core/error_utils.h"
#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"

#include <QObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

bool isCancellation(const std::exception& e) {
    if (dynamic_cast<const CancelledError*>(&e))
        return true;
    const auto* backend = dynamic_cast<const supabase::BackendError*>(&e);
    return backend && backend->isCancelled();
}

} // namespace

QCoro::Task<> runReported(QObject* owner, const QLoggingCategory& (*category)(), QString what,
                          ReportedStep step, FailureReport report) {
    QPointer<QObject> self{owner};
    try {
        QCoro::Task<> call = step();
        co_await std::move(call);
    } catch (const std::exception& e) {
        if (!self || isCancellation(e))
            co_return;
        qCDebug(category).noquote() << what + u" error:"_s << ErrorUtils::errorText(e);
        if (report)
            report(e);
    }
}

} // namespace halvio
