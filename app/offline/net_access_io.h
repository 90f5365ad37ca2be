#pragma once

#include <QCoro/QCoroTask>

namespace halvio {

// Name-lookup probe: looks up the probe host names in turn (3 s each) and answers true at the
// first one that yields an address.
QCoro::Task<bool> hasInternetAccess();

} // namespace halvio
