#pragma once

#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

namespace halvio {

// A lighter connectivity state from the name-lookup probe, run before the first screen and
// every 10 seconds after.
class SimpleOfflineService : public QObject {
    Q_OBJECT
public:
    // Process-wide: the machine's connectivity, the same for every session.
    static SimpleOfflineService& instance();

    Notifier<bool> isOffline{false};
    Notifier<int> reconnectCount{0};

    QCoro::Task<> initialize();
    QCoro::Task<> _verifyConnectivity();

private:
    SimpleOfflineService();
    bool m_initialized = false;
    QTimer m_timer;
};

} // namespace halvio
