/*
 * Decides whether the internet can be reached by resolving host names from the settings, one after
 * the other. Each lookup's callback is turned into an awaitable answer with a time limit, and the
 * first name with an address ends the search.
 */
#include "app/offline/net_access_io.h"

#include "app/offline/offline_settings.h"

#include "platform/async/one_shot.h"
#include "platform/async/timeout_error.h"
#include "platform/async/with_timeout.h"

#include <QHostInfo>
#include <memory>

namespace halvio {

namespace {

QCoro::Task<bool> awaitLookupAnswer(OneShot<bool> answer) {
    co_return co_await answer;
}

QCoro::Task<bool> lookupOnce(const QString& name, std::chrono::milliseconds timeout) {
    OneShot<bool> answer;
    // Drops the lookup's callback when this frame ends first.
    auto context = std::make_unique<QObject>();
    // The callback holds its own copy of the one-shot, and resolving that copy completes the one
    // awaited below. A failed lookup resolves to false at once instead of using up the time limit.
    const int id = QHostInfo::lookupHost(name, context.get(), [answer](const QHostInfo& info) {
        bool found = false;
        if (info.error() == QHostInfo::NoError) {
            for (const QHostAddress& address : info.addresses()) {
                if (!address.isNull()) {
                    found = true;
                    break;
                }
            }
        }
        answer.resolve(found);
    });
    bool found = false;
    try {
        found = co_await withTimeout(awaitLookupAnswer(answer), timeout);
    } catch (const TimeoutError&) {
        // A timeout leaves found false, so the caller goes on to the next name.
        QHostInfo::abortHostLookup(id);
    }
    co_return found;
}

} // namespace

QCoro::Task<bool> hasInternetAccess() {
    // Copied into the coroutine, so the names stay valid across the awaits. Two silent names take
    // about 6 s; an empty list answers false without a lookup.
    const QStringList names = OfflineSettings::current().probeHosts;
    for (const QString& name : names) {
        if (co_await lookupOnce(name, std::chrono::seconds(3)))
            co_return true;
    }
    co_return false;
}

} // namespace halvio
