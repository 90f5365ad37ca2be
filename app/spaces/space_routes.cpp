#include "app/spaces/space_routes.h"

#include "app/spaces/space_route_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> spaceRoutes(CurrentOf<SpaceServices> services) {
    return {
        {Route::Space, u"/space/:id"_s,
         [services](const RouteState& state) {
             const std::shared_ptr<SpaceServices> current = services();
             return keepAliveWith(new SpaceRoutePage(state.param(u"id"_s), *current), current);
         }},
    };
}

} // namespace halvio
