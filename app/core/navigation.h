#pragma once

#include "app/core/route_table.h"

#include <QHash>
#include <QString>

class QWidget;

namespace halvio {

// How a screen opens another routed screen: by its route id, on the application's router (or
// the router among the window's children when there is none). `go` replaces the stack, `push`
// puts the screen on top. When no router is reachable or the route is not in the table, the
// "not available yet" page is pushed over `from` instead, the miss is logged, and the call
// returns false.
bool goToRoute(QWidget* from, Route id, const QHash<QString, QString>& params = {});
bool pushRoute(QWidget* from, Route id, const QHash<QString, QString>& params = {});

} // namespace halvio
