#include "app/offline/net_access_io.h"

#include "app/offline/offline_settings.h"

#include <QCoro/QCoroSignal>
#include <QHostInfo>
#include <QPointer>
#include <memory>

namespace halvio {

namespace {

// Carries one lookup's answer back as a signal the coroutine can await with a time-out.
class LookupWaiter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done(bool found);
};

QCoro::Task<bool> lookupOnce(const QString& name, std::chrono::milliseconds timeout) {
    auto waiter = std::make_unique<LookupWaiter>();
    QPointer<LookupWaiter> guard = waiter.get();
    const int id = QHostInfo::lookupHost(name, waiter.get(), [guard](const QHostInfo& info) {
        bool found = false;
        if (info.error() == QHostInfo::NoError) {
            for (const QHostAddress& address : info.addresses()) {
                if (!address.isNull()) {
                    found = true;
                    break;
                }
            }
        }
        if (guard)
            Q_EMIT guard->done(found);
    });
    const auto result = co_await qCoro(waiter.get(), &LookupWaiter::done, timeout);
    if (!result)
        QHostInfo::abortHostLookup(id);
    co_return result.value_or(false);
}

} // namespace

QCoro::Task<bool> hasInternetAccess() {
    const QStringList names = OfflineSettings::current().probeHosts;
    for (const QString& name : names) {
        if (co_await lookupOnce(name, std::chrono::seconds(3)))
            co_return true;
    }
    co_return false;
}

} // namespace halvio

#include "net_access_io.moc"
