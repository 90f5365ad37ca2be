#include "app/core/navigation.h"

#include "app/core/app_notifiers.h"
#include "app/core/core_logging.h"
#include "app/core/screen_opener.h"
#include "platform/ui/navigator.h"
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

bool openRoute(QWidget* from, Route id, const QHash<QString, QString>& params, bool push) {
    Router* router = reachableRouter(from);
    const QString location = appRoutes().location(id, params);
    if (!router || location.isEmpty()) {
        qCWarning(lcService) << "route" << int(id) << (router ? "has no row" : "has no router")
                             << "; shown as not available";
        ScreenOpener::showNotAvailable(from, QString());
        return false;
    }
    // A page pushed over the routed view (a profile, a detail page) would hide a routed push
    // under itself: the new page goes on top of it instead.
    if (Navigator* over = push && from ? Navigator::maybeOf(from) : nullptr;
        over && over->depth() > 1) {
        over->push(router->build(router->resolve(location)));
        return true;
    }
    if (push)
        router->push(location);
    else
        router->go(location);
    return true;
}

} // namespace

bool goToRoute(QWidget* from, Route id, const QHash<QString, QString>& params) {
    return openRoute(from, id, params, false);
}

bool pushRoute(QWidget* from, Route id, const QHash<QString, QString>& params) {
    return openRoute(from, id, params, true);
}

} // namespace halvio
