#pragma once

#include "app/core/route_table.h"

#include <QList>

namespace halvio {

// The accounts area's routed screens: sign-in, registration, password reset and the reset link.
QList<RouteRow> accountsRoutes();

} // namespace halvio
