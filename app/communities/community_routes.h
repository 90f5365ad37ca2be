#pragma once

#include "app/core/route_table.h"
#include "app/core/session_services.h"

#include <QList>

namespace halvio {

struct CommunityServices;

// "/community/:id": one community's page for a signed-in user. The page keeps `services`
// alive.
QList<RouteRow> communityRoutes(CurrentOf<CommunityServices> services);

// The communities hub on `services`, which it keeps alive.
QWidget* communityHub(std::shared_ptr<CommunityServices> services);

} // namespace halvio
