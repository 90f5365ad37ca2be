#pragma once

#include "app/core/route_table.h"
#include "app/core/session_services.h"

#include <QList>

namespace halvio {

struct SpaceServices;

// "/space/:id": one space's page for a signed-in user. The page keeps `services` alive.
QList<RouteRow> spaceRoutes(CurrentOf<SpaceServices> services);

} // namespace halvio
