#pragma once

#include <QString>

class QWidget;

namespace halvio {

class Router;

// How the sign-in, registration and reset screens reach the application's router. The root
// widget registers its router; without one, the router found among the window's children is
// used.
class AuthNavigation {
public:
    static void setRouter(Router* router);
    static Router* router(QWidget* from);
    // router.go(path); false when no router is reachable.
    static bool go(QWidget* from, const QString& path);
};

} // namespace halvio
