#include "app/communities/community_routes.h"

#include "app/communities/community_route_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> communityRoutes(CurrentOf<CommunityServices> services) {
    return {
        {Route::Community, u"/community/:id"_s,
         [services](const RouteState& state) {
             const std::shared_ptr<CommunityServices> current = services();
             return keepAliveWith(new CommunityRoutePage(state.param(u"id"_s), *current), current);
         }},
    };
}

} // namespace halvio
