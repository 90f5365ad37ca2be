#pragma once

#include "app/core/route_table.h"
#include "app/core/session_services.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace halvio {

class AppServices;

// The composition root of the session a page is built for (the current one when it is built).
using CurrentServices = std::function<std::shared_ptr<AppServices>()>;

// The shell's routed screens (home, profiles by user name) and the route lists of the areas whose
// pages open on the current root: information, settings, post views, spaces and communities,
// each handed its area's services from the root. Each page built on a root keeps it alive.
QList<RouteRow> homeRoutes(CurrentServices services);

// The home page when signed in, else the login page, under the offline banner; also the page of
// a location that matches nothing.
QWidget* homeOrLoginPage(const CurrentServices& services);

} // namespace halvio
