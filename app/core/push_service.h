#pragma once

#include <QCoro/QCoroTask>

namespace halvio {

// Push start-up. This system registers no push token: init only records that it ran.
class PushService {
public:
    static QCoro::Task<> init();
};

} // namespace halvio
