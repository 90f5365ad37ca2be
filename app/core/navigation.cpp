#include "app/core/navigation.h"

#include "app/core/app_notifiers.h"
#include "platform/ui/router.h"

#include <QWidget>

namespace halvio {

namespace {

Router* reachableRouter(QWidget* from) {
    if (Router* router = appRouter())
        return router;
    if (from && from->window())
        return from->window()->findChild<Router*>();
    return nullptr;
}

} // namespace

bool goToRoute(QWidget* from, Route id, const QHash<QString, QString>& params) {
    Router* router = reachableRouter(from);
    const QString location = appRoutes().location(id, params);
    if (!router || location.isEmpty())
        return false;
    router->go(location);
    return true;
}

bool pushRoute(QWidget* from, Route id, const QHash<QString, QString>& params) {
    Router* router = reachableRouter(from);
    const QString location = appRoutes().location(id, params);
    if (!router || location.isEmpty())
        return false;
    router->push(location);
    return true;
}

} // namespace halvio
