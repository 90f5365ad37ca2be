/*
 * Decides whether the machine is offline by joining the system's reported connection kinds with an
 * HTTP probe, and publishes the answer through notifiers. initialize() makes the first check, then
 * subscribes to connection events and starts the timer; both triggers run _checkConnectivity()
 * again and update the same state. Checks can overlap while they wait, so each takes a ticket from
 * m_resets first and writes nothing if a reset has made it stale.
 */
#include "app/offline/offline_service.h"

#include "app/offline/offline_settings.h"
#include "platform/device/connectivity.h"
#include "platform/ui/spawn.h"

#include <QCoro/QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcOffline, "halvio.offline")

namespace {
std::chrono::milliseconds g_pauseUnit = std::chrono::seconds(2);
}

std::chrono::milliseconds safeCallPauseUnit() {
    return g_pauseUnit;
}

void OfflineService::setPauseUnitForTesting(std::chrono::milliseconds unit) {
    g_pauseUnit = unit;
}

void OfflineService::setRecheckIntervalForTesting(std::chrono::milliseconds interval) {
    m_timer.setInterval(interval);
}

OfflineService& OfflineService::instance() {
    static OfflineService* service = new OfflineService;
    return *service;
}

OfflineService::OfflineService() {
    m_timer.setInterval(30'000);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { spawn(_verifyConnectivity(), u"connectivity re-check"_s); });
}

bool OfflineService::_isOfflineFromResults(const QStringList& results) {
    // One kind other than none is enough to count as online. An empty list counts as offline,
    // since all_of is true for no elements.
    return std::all_of(results.begin(), results.end(),
                       [](const QString& kind) { return kind == Connectivity::none(); });
}

QCoro::Task<bool> OfflineService::_hasInternetAccess() {
    static QNetworkAccessManager* nam = new QNetworkAccessManager;
    QNetworkRequest request{QUrl(OfflineSettings::current().probeUrl)};
    // A probe with no data moving for 5 seconds is aborted, which ends as an error and so as no
    // access.
    request.setTransferTimeout(5000);
    // A redirect answer already proves the network is there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A cached answer could report access with the network down.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply> reply(nam->get(request));
    co_await reply.get();
    // Stays 0 when no HTTP answer came, so the range test fails too; 204 passes, 404 does not.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return reply->error() == QNetworkReply::NoError&& status >= 200 && status <= 399;
}

QCoro::Task<QStringList> OfflineService::_checkConnectivity() {
    const QStringList none{Connectivity::none()};
    try {
        const QStringList kinds = co_await Connectivity::instance().checkConnectivity();
        // The probe runs only when a link is reported. A link without internet behind it is turned
        // into none.
        if (!_isOfflineFromResults(kinds) && !co_await _hasInternetAccess())
            co_return none;
        co_return kinds;
    } catch (...) {
        co_return none;
    }
}

QCoro::Task<> OfflineService::initialize() {
    if (m_initialized)
        co_return;
    const Generation::Ticket ticket = m_resets.current();
    try {
        const QStringList results = co_await _checkConnectivity();
        // Another call finished first, or the service was reset meanwhile.
        if (m_initialized || !ticket.isCurrent())
            co_return;
        isOffline.set(_isOfflineFromResults(results));
        lastResults.set(results);
        m_subscription = connect(&Connectivity::instance(), &Connectivity::connectivityChanged,
                                 this, [this](const QStringList& kinds) {
                                     spawn(_onConnectivityChanged(kinds), u"connectivity event"_s);
                                 });
        m_timer.start();
        m_initialized = true;
    } catch (...) {
        if (!ticket.isCurrent())
            co_return;
        // m_initialized is still false here, so a later initialize() tries again.
        isOffline.set(true);
        lastResults.set({Connectivity::none()});
    }
}

// The reported kinds are ignored: the event only prompts a fresh check, which includes the probe.
QCoro::Task<> OfflineService::_onConnectivityChanged(QStringList) {
    if (!m_initialized)
        co_return;
    const Generation::Ticket ticket = m_resets.current();
    try {
        const bool wasOffline = isOffline.value();
        const QStringList results = co_await _checkConnectivity();
        if (!ticket.isCurrent())
            co_return;
        lastResults.set(results);
        const bool nowOffline = _isOfflineFromResults(results);
        if (wasOffline && !nowOffline) {
            // Cleared before the count rises, so a listener of reconnectCount already reads
            // online.
            isOffline.set(false);
            reconnectCount.set(reconnectCount.value() + 1);
        } else if (!wasOffline && nowOffline) {
            isOffline.set(true);
        } else if (isOffline.value() != nowOffline) {
            // Reached when another check changed isOffline during the wait: false before, true
            // now, and a connection found here puts it back to false without counting a reconnect.
            isOffline.set(nowOffline);
        }
    } catch (...) {
    }
}

QCoro::Task<> OfflineService::_verifyConnectivity() {
    if (!m_initialized)
        co_return;
    const Generation::Ticket ticket = m_resets.current();
    try {
        const QStringList results = co_await _checkConnectivity();
        if (!ticket.isCurrent())
            co_return;
        const bool nowOffline = _isOfflineFromResults(results);
        // Compared with the value after the wait. Without a change lastResults is left alone too,
        // so a switch between two working links is not recorded here.
        if (nowOffline == isOffline.value())
            co_return;
        const bool cameBack = isOffline.value() && !nowOffline;
        isOffline.set(nowOffline);
        lastResults.set(results);
        if (cameBack)
            reconnectCount.set(reconnectCount.value() + 1);
    } catch (...) {
    }
}

void OfflineService::resetForTesting() {
    // Checks still waiting hold an older ticket, so they cannot overwrite the values restored
    // below.
    m_resets.invalidate();
    m_timer.stop();
    disconnect(m_subscription);
    m_initialized = false;
    isOffline.set(false);
    reconnectCount.set(0);
    lastResults.set({Connectivity::none()});
}

} // namespace halvio
