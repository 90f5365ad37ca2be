/*
 * Start-up here amounts to one debug line and a coroutine that finishes without suspending.
 */
#include "app/core/push_service.h"

#include <QLoggingCategory>

namespace halvio {

Q_LOGGING_CATEGORY(lcPush, "halvio.push")

QCoro::Task<> PushService::init() {
    qCDebug(lcPush) << "push start-up: no token is registered";
    co_return;
}

} // namespace halvio
