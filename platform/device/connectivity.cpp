#include "platform/device/connectivity.h"

#include <QMetaMethod>
#include <QNetworkInterface>

namespace halvio {

Connectivity& Connectivity::instance() {
    static Connectivity* connectivity = new Connectivity;
    return *connectivity;
}

Connectivity::Connectivity() {
    m_poll.setInterval(3000);
    connect(&m_poll, &QTimer::timeout, this, &Connectivity::poll);
}

QStringList Connectivity::interfaceKinds() const {
    QStringList kinds;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        QString kind;
        switch (iface.type()) {
        case QNetworkInterface::Wifi:
            kind = QStringLiteral("wifi");
            break;
        case QNetworkInterface::Ethernet:
            kind = QStringLiteral("ethernet");
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee802154:
        case QNetworkInterface::SixLoWPAN:
            kind = QStringLiteral("mobile");
            break;
        case QNetworkInterface::Ppp:
        case QNetworkInterface::Virtual:
            kind = QStringLiteral("vpn");
            break;
        default:
            kind = QStringLiteral("other");
        }
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    if (kinds.isEmpty())
        kinds.append(none());
    return kinds;
}

QStringList Connectivity::currentKinds() const {
    return m_override ? *m_override : interfaceKinds();
}

QCoro::Task<QStringList> Connectivity::checkConnectivity() {
    co_return currentKinds();
}

void Connectivity::setOverride(std::optional<QStringList> kinds) {
    m_override = std::move(kinds);
    poll();
}

void Connectivity::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&Connectivity::connectivityChanged) &&
        !m_poll.isActive()) {
        m_last = currentKinds();
        m_poll.start();
    }
}

void Connectivity::poll() {
    const QStringList kinds = currentKinds();
    if (kinds == m_last)
        return;
    m_last = kinds;
    Q_EMIT connectivityChanged(kinds);
}

} // namespace halvio
