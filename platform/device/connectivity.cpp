/*
 * Derives a list of connection kinds from the network interfaces and signals when that list
 * changes. The first listener to connect sets the baseline in m_last and starts the watch: a
 * netlink socket on Linux, or the timer where that socket cannot be had. Netlink notices, timer
 * ticks and a new override all end in poll(), which compares the current list with m_last and
 * emits only on a difference.
 */
#include "platform/device/connectivity.h"

#include <QMetaMethod>
#include <QNetworkInterface>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace halvio {

Connectivity& Connectivity::instance() {
    // Allocated once and not deleted here, so it stays usable while other static objects are being
    // destroyed.
    static Connectivity* connectivity = new Connectivity;
    return *connectivity;
}

Connectivity::Connectivity() {
    m_poll.setInterval(3000);
    connect(&m_poll, &QTimer::timeout, this, &Connectivity::poll);
}

Connectivity::~Connectivity() {
#ifdef Q_OS_LINUX
    if (m_news >= 0)
        ::close(m_news);
#endif
}

bool Connectivity::watchInterfaces() {
#ifdef Q_OS_LINUX
    // The kernel tells every listener of these groups when a link or an address comes or goes,
    // so nothing needs to wake to look in between.
    m_news = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    // False sends connectNotify() to the timer instead; the failed bind below also closes the
    // socket and resets m_news, so the destructor does not close it twice.
    if (m_news < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(m_news, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_news);
        m_news = -1;
        return false;
    }
    m_newsNotifier = new QSocketNotifier(m_news, QSocketNotifier::Read, this);
    connect(m_newsNotifier, &QSocketNotifier::activated, this, &Connectivity::readInterfaceNews);
    return true;
#else
    return false;
#endif
}

void Connectivity::readInterfaceNews() {
#ifdef Q_OS_LINUX
    // What changed is read again from the interfaces: the notices only say when. Only the
    // kernel's count; a burst of them is one look.
    bool fromKernel = false;
    // What a notice says is not used, so one cut short by this size does no harm.
    char buffer[8192];
    for (;;) {
        sockaddr_nl sender{};
        socklen_t length = sizeof sender;
        const ssize_t n = ::recvfrom(m_news, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&sender), &length);
        if (n > 0) {
            // Port id 0 in the sender address marks the kernel; a message from another process is
            // drained but causes no poll.
            fromKernel = fromKernel || (length == sizeof sender && sender.nl_pid == 0);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Notices lost to a full buffer: something changed all the same.
        if (n < 0 && errno == ENOBUFS) {
            fromKernel = true;
            continue;
        }
        // Reached once the queue is empty, as the non-blocking read then fails with EAGAIN.
        break;
    }
    if (fromKernel)
        poll();
#endif
}

QStringList Connectivity::interfaceKinds() const {
    QStringList kinds;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        // An interface must be both up and running: an Ethernet port enabled without a cable is
        // not a connection.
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
        // Each kind is listed once, at its first interface: Wi-Fi and two Ethernet ports give
        // "wifi", "ethernet".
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
    // While an override is set, interface changes still lead to poll() but find the same list, so
    // nothing is emitted.
    m_override = std::move(kinds);
    poll();
}

void Connectivity::connectNotify(const QMetaMethod& signal) {
    // Only the first listener gets past this. Reading m_last again for a later one could swallow a
    // change not yet announced to the earlier ones.
    if (signal == QMetaMethod::fromSignal(&Connectivity::connectivityChanged) &&
        !m_poll.isActive() && !m_newsNotifier) {
        m_last = currentKinds();
        if (!watchInterfaces())
            m_poll.start();
    }
}

void Connectivity::poll() {
    const QStringList kinds = currentKinds();
    // The comparison includes order, so the same kinds in another order count as a change.
    if (kinds == m_last)
        return;
    m_last = kinds;
    Q_EMIT connectivityChanged(kinds);
}

} // namespace halvio
