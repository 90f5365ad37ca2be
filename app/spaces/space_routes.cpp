#include "app/spaces/space_routes.h"

#include "app/spaces/space_route_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> spaceRoutes(CurrentOf<SpaceServices> services) {
    return {rowOn(std::move(services), Route::Space, u"/space/:id"_s,
                  [](const RouteState& s, SpaceServices& current) -> QWidget* {
                      return new SpaceRoutePage(s.param(u"id"_s), current);
                  })};
}

} // namespace halvio
