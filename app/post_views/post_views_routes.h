#pragma once

#include "app/core/route_table.h"
#include "app/core/session_services.h"

#include <QList>

namespace halvio {

struct PostViewsContext;

// "/post/:id" and "/video/:id", open signed in or out. Each page built on `context` keeps it
// alive.
QList<RouteRow> postViewsRoutes(CurrentOf<PostViewsContext> context);

} // namespace halvio
