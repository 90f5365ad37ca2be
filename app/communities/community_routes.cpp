#include "app/communities/community_routes.h"

#include "app/communities/community_route_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> communityRoutes(CurrentOf<CommunityServices> services) {
    return {rowOn(std::move(services), Route::Community, u"/community/:id"_s,
                  [](const RouteState& s, CommunityServices& current) -> QWidget* {
                      return new CommunityRoutePage(s.param(u"id"_s), current);
                  })};
}

} // namespace halvio
