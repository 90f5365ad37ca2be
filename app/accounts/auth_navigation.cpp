/*
 * Finds the router for the account screens, preferring the registered one and otherwise searching
 * the caller's window.
 */
#include "app/accounts/auth_navigation.h"

#include "platform/ui/router.h"

#include <QPointer>
#include <QWidget>

namespace halvio {

namespace {
// A QPointer turns null by itself when the router is destroyed, so router() then falls back to the
// window search instead of returning a dangling pointer.
QPointer<Router>& registered() {
    static QPointer<Router> router;
    return router;
}
} // namespace

void AuthNavigation::setRouter(Router* router) {
    registered() = router;
}

Router* AuthNavigation::router(QWidget* from) {
    if (registered())
        return registered();
    if (from && from->window())
        return from->window()->findChild<Router*>();
    return nullptr;
}

bool AuthNavigation::go(QWidget* from, const QString& path) {
    Router* r = router(from);
    if (!r)
        return false;
    r->go(path);
    return true;
}

} // namespace halvio
