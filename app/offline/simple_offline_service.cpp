/*
 * Keeps an online/offline state from hasInternetAccess() alone: initialize() makes the first check
 * and starts the timer, whose ticks run _verifyConnectivity() to publish changes.
 */
#include "app/offline/simple_offline_service.h"

#include "app/offline/net_access_io.h"
#include "platform/ui/spawn.h"

using namespace Qt::StringLiterals;

namespace halvio {

SimpleOfflineService& SimpleOfflineService::instance() {
    static SimpleOfflineService* service = new SimpleOfflineService;
    return *service;
}

SimpleOfflineService::SimpleOfflineService() {
    m_timer.setInterval(10'000);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { spawn(_verifyConnectivity(), u"name-lookup re-check"_s); });
}

QCoro::Task<> SimpleOfflineService::initialize() {
    if (m_initialized)
        co_return;
    try {
        const bool reachable = co_await hasInternetAccess();
        // Another initialize() may have finished during the wait; its result stands.
        if (m_initialized)
            co_return;
        isOffline.set(!reachable);
        m_timer.start();
        m_initialized = true;
    } catch (...) {
        // The timer is not running and m_initialized is still false, so a later call can try
        // again.
        isOffline.set(true);
    }
}

QCoro::Task<> SimpleOfflineService::_verifyConnectivity() {
    if (!m_initialized)
        co_return;
    try {
        const bool nowOffline = !co_await hasInternetAccess();
        if (nowOffline == isOffline.value())
            co_return;
        // The two values differ at this point, so having been offline means being online now.
        const bool cameBack = isOffline.value();
        isOffline.set(nowOffline);
        if (cameBack)
            reconnectCount.set(reconnectCount.value() + 1);
    } catch (...) {
    }
}

} // namespace halvio
