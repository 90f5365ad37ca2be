#pragma once

#include "platform/async/cancelled_error.h"
#include "platform/async/generation.h"
#include "platform/async/timeout_error.h"
#include "platform/async/with_timeout.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace halvio {

// The system-wide connectivity state: kept from the machine's connection events, a
// reachability probe and a re-check every 30 seconds. `safeApiCall` runs a backend call with a
// time-out, attempts and a fallback, and gives up at once without a connection.
class OfflineService : public QObject {
    Q_OBJECT
public:
    // Process-wide: the machine's connectivity, the same for every session.
    static OfflineService& instance();

    Notifier<bool> isOffline{false};
    Notifier<int> reconnectCount{0};
    Notifier<QStringList> lastResults{QStringList{QStringLiteral("none")}};

    // Subscribes and starts the timer once; later calls do nothing.
    QCoro::Task<> initialize();
    bool initialized() const { return m_initialized; }

    template <typename T>
    QCoro::Task<T> safeApiCall(std::function<QCoro::Task<T>()> call, T fallback, int attempts,
                               std::chrono::milliseconds timeout = std::chrono::seconds(30));

    QCoro::Task<QStringList> _checkConnectivity();
    static bool _isOfflineFromResults(const QStringList& results);
    QCoro::Task<bool> _hasInternetAccess();
    QCoro::Task<> _onConnectivityChanged(QStringList results);
    QCoro::Task<> _verifyConnectivity();

    // Tests: the pause unit between attempts (2 s in production: k × unit after attempt k).
    static void setPauseUnitForTesting(std::chrono::milliseconds unit);
    // Tests: the re-check period (30 s in production).
    void setRecheckIntervalForTesting(std::chrono::milliseconds interval);
    // Tests: forget the initialisation so it can run again. A check still in flight from before
    // leaves the state alone when it ends.
    void resetForTesting();

private:
    OfflineService();

    bool m_initialized = false;
    // Made stale at each reset: what a check begun before it finds is no longer wanted.
    Generation m_resets;
    QTimer m_timer;
    QMetaObject::Connection m_subscription;
};

std::chrono::milliseconds safeCallPauseUnit();

template <typename T>
QCoro::Task<T> OfflineService::safeApiCall(std::function<QCoro::Task<T>()> call, T fallback,
                                           int attempts, std::chrono::milliseconds timeout) {
    try {
        if (attempts <= 0)
            co_return fallback;
        if (_isOfflineFromResults(co_await _checkConnectivity()))
            co_return fallback;
        for (int k = 1; k <= attempts; ++k) {
            std::optional<T> result;
            try {
                // A timed-out attempt keeps running on its own and its late answer is dropped.
                result = co_await withTimeout(call(), timeout);
            } catch (const CancelledError&) {
                // Its owner (or the client) went: nothing more may be asked through it.
                co_return fallback;
            } catch (const std::exception&) {
            }
            if (result)
                co_return std::move(*result);
            if (k == attempts)
                co_return fallback;
            co_await QCoro::sleepFor(safeCallPauseUnit() * k);
            if (_isOfflineFromResults(co_await _checkConnectivity()))
                co_return fallback;
        }
    } catch (...) {
    }
    co_return fallback;
}

} // namespace halvio
