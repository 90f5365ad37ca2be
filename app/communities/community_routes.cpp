/*
 * Connects the community screens to the session's services. `communityRoutes` builds a page for
 * the id in the path, while `communityHub` unpacks the services into the hub page's options and
 * then ties their lifetime to that page. The hub's callbacks do not hold `services` themselves, so
 * they rely on that tie.
 */
#include "app/communities/community_routes.h"

#include "app/accounts/accounts_api.h"
#include "app/communities/communities_api.h"
#include "app/communities/community_page.h"
#include "app/communities/community_route_page.h"
#include "app/communities/community_services.h"
#include "app/social_graph/sound_service.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> communityRoutes(CurrentOf<CommunityServices> services) {
    return {rowOn(std::move(services), Route::Community, u"/community/:id"_s,
                  [](const RouteState& s, CommunityServices& current) -> QWidget* {
                      // The id is handed on as it stands in the path; the page trims and validates
                      // it, so a bad link still yields a widget.
                      return new CommunityRoutePage(s.param(u"id"_s), current);
                  })};
}

QWidget* communityHub(std::shared_ptr<CommunityServices> services) {
    CommunityPage::Options options;
    options.api = services->api;
    options.reads = services->reads;
    // Without an accounts API the option stays unset, and no profile loader is offered to the
    // page.
    if (AccountsApi* accounts = services->accounts)
        options.fetchProfile = [accounts,
                                api = services->api]() -> QCoro::Task<std::optional<QJsonObject>> {
            // The captures live in the closure, not in the coroutine's frame, so both are used
            // before the co_await suspends. Reading one after it would require the stored function
            // to be still there.
            const QString me = api->currentUserId().value_or(QString());
            if (me.isEmpty())
                co_return std::nullopt;
            // Reached only with a user id; signed out, the loader answers none without a request.
            const auto profile = co_await accounts->fetchProfile(me);
            if (!profile)
                co_return std::nullopt;
            co_return profile->toMap();
        };
    options.offline = services->offline;
    options.communitiesRefresh = services->communitiesRefresh;
    options.blockedCommunities = services->blockedCommunities;
    options.playRefreshSound = [] { SoundService::instance().playRefreshSound(); };
    // `services` is given away last, after each option has been read from it.
    return keepAliveWith(new CommunityPage(std::move(options)), std::move(services));
}

} // namespace halvio
