/*
 * Connects the space screens to the route table and the notifications tab: one route row builds a
 * page from the id in the path, and a set of closures opens pages, looks up a space and answers
 * invitations.
 */
#include "app/spaces/space_routes.h"

#include "app/notifications/space_openers.h"
#include "app/spaces/space_follow_invite_response_page.h"
#include "app/spaces/space_members_api.h"
#include "app/spaces/space_route_page.h"
#include "app/spaces/space_services.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/navigator.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> spaceRoutes(CurrentOf<SpaceServices> services) {
    return {rowOn(std::move(services), Route::Space, u"/space/:id"_s,
                  [](const RouteState& s, SpaceServices& current) -> QWidget* {
                      return new SpaceRoutePage(s.param(u"id"_s), current);
                  })};
}

SpaceOpeners spaceOpeners(std::shared_ptr<SpaceServices> services) {
    SpaceOpeners openers;
    // Held weakly so that the stored closures do not keep the services alive by themselves. The
    // lock in an opener either fails, and nothing opens, or yields the shared pointer that goes
    // along with the pushed page.
    const std::weak_ptr<SpaceServices> weak = services;
    openers.openSpace = [weak](QWidget* from, QString spaceId) {
        if (const std::shared_ptr<SpaceServices> s = weak.lock())
            Navigator::of(from).push(keepAliveWith(new SpaceRoutePage(spaceId, *s), s));
    };
    openers.openFollowInvite = [weak](QWidget* from, AppNotification n) {
        if (const std::shared_ptr<SpaceServices> s = weak.lock())
            Navigator::of(from).push(keepAliveWith(new SpaceFollowInviteResponsePage(n, *s), s));
    };
    SpacesApi* api = services->api;
    // The id is taken by value, so it lives in the coroutine frame while the read is suspended; a
    // read that yields no space answers false.
    openers.spaceExists = [api](QString spaceId) -> QCoro::Task<bool> {
        const std::optional<Space> space = co_await api->getSpaceDetails(spaceId);
        co_return space.has_value();
    };
    SpaceMembersApi* members = services->members;
    openers.acceptInvitation = [members](QString token) {
        return members->acceptInvitation(token);
    };
    openers.declineInvitation = [members](QString token) {
        return members->updateInvitationStatusByToken(token);
    };
    return openers;
}

} // namespace halvio
