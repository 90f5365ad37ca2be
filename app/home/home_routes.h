#pragma once

#include "app/core/route_table.h"

#include <QList>
#include <QWidget>

namespace halvio {

// The shell's routed screens: home, profiles by user name, and the information, download,
// post, video, space and community pages (empty until their areas exist).
QList<RouteRow> homeRoutes();

// The home page when signed in, else the login page, under the offline banner; also the page of
// a location that matches nothing.
QWidget* homeOrLoginPage();

} // namespace halvio
