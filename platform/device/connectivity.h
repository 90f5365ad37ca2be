#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace halvio {

// The machine's connection kinds ("wifi", "ethernet", "mobile", "vpn", "other", or "none"
// alone), read from the network interfaces that are up, and an event whenever that list changes.
// Several kinds can be active at once, so the answer is a list.
class Connectivity : public QObject {
    Q_OBJECT
public:
    static Connectivity& instance();

    // The current list of connection kinds.
    QCoro::Task<QStringList> checkConnectivity();
    QStringList currentKinds() const;

    // Replaces what the interfaces report (tests); nullopt returns to the real interfaces.
    void setOverride(std::optional<QStringList> kinds);

    static QString none() { return QStringLiteral("none"); }

Q_SIGNALS:
    // Emitted with the new list when the kinds change, while someone listens: on the kernel's
    // word that an interface or address changed, or, where that cannot be had, checked every
    // few seconds.
    void connectivityChanged(const QStringList& kinds);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    Connectivity();
    ~Connectivity() override;
    QStringList interfaceKinds() const;
    void poll();
    bool watchInterfaces();
    void readInterfaceNews();

    std::optional<QStringList> m_override;
    QStringList m_last;
    QTimer m_poll;
    int m_news = -1; // the kernel's notices of interface and address changes
    QSocketNotifier* m_newsNotifier = nullptr;
};

} // namespace halvio
