#pragma once

#include "app/core/route_table.h"
#include "app/core/session_services.h"

#include <QList>

#include <memory>

namespace halvio {

struct SpaceOpeners;
struct SpaceServices;

// "/space/:id": one space's page for a signed-in user. The page keeps `services` alive.
QList<RouteRow> spaceRoutes(CurrentOf<SpaceServices> services);

// What the notifications tab opens and answers of spaces, on `services`; a page opened keeps
// them alive, and nothing opens once they went.
SpaceOpeners spaceOpeners(std::shared_ptr<SpaceServices> services);

} // namespace halvio
