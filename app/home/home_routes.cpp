/*
 * Builds the route rows that turn a location into a page of the current session. Each row captures
 * the `services` callable instead of a root, so the root is asked for when a location opens, and a
 * row kept across a sign-in or account switch serves whoever is signed in then. homeRoutes puts
 * the shell's own rows first and appends those of the other areas, each fed by a small adapter
 * that picks its services out of the root. Pages are tied to their root, which may be replaced
 * while they are still open.
 */
#include "app/home/home_routes.h"

#include "app/accounts/login_page.h"
#include "app/communities/community_routes.h"
#include "app/core/app_notifiers.h"
#include "app/home/app_services.h"
#include "app/home/home_page.h"
#include "app/home/profile_route_page.h"
#include "app/info/info_routes.h"
#include "app/offline/connectivity_banner.h"
#include "app/post_views/post_views_routes.h"
#include "app/profiles/profile_page.h"
#include "app/settings/settings_routes.h"
#include "app/spaces/space_routes.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The shell's own rows: home, and profiles by user name (looked up through the shell's calls).
QList<RouteRow> shellRoutes(const CurrentServices& services) {
    return {
        {Route::Home, routes::home,
         [services](const RouteState&) { return homeOrLoginPage(services); }},
        {Route::User,
         u"/user/:username"_s,
         {},
         true,
         [](const RouteState& s) -> std::optional<QString> {
             // This row has no page builder and answers with another location: `/user/sara` gives
             // `routes::profile("sara")`.
             return routes::profile(s.param(u"username"_s));
         }},
        {Route::Username, u"/:username"_s,
         [services](const RouteState& s) {
             const std::shared_ptr<AppServices> root = services();
             // The page itself holds the root through keepAliveWith below. Its callback takes a
             // weak pointer, so a copy of the callback cannot prolong the root's life.
             const std::weak_ptr<AppServices> weak = root;
             auto* page =
                 new ProfileRoutePage(s.param(u"username"_s), root->homeApi(),
                                      [weak](const QString& userId, const QString& name) {
                                          const std::shared_ptr<AppServices> alive = weak.lock();
                                          // Once the root is gone there are no services to open a
                                          // profile with, so the callback returns null.
                                          return alive ? ProfilePage::open(
                                                             alive->held(alive->profileServices()),
                                                             userId, name)
                                                       : nullptr;
                                      });
             return root->keepAliveWith(page);
         },
         true},
    };
}

// `member` of the current root, sharing the root's lifetime.
template <typename T>
CurrentOf<T> currentOf(const CurrentServices& services, T& (AppServices::*member)() const) {
    return [services, member] {
        const std::shared_ptr<AppServices> root = services();
        // The aliasing constructor: the pointer leads to the member, but the count it shares is
        // the root's. Holding the spaces services, for example, keeps the whole root alive and
        // never deletes the member by itself.
        return std::shared_ptr<T>(root, &((*root).*member)());
    };
}

} // namespace

QWidget* homeOrLoginPage(const CurrentServices& services) {
    const std::shared_ptr<AppServices> root = services();
    // The session is checked on each call, so the same location can give either page.
    if (hasCurrentSession())
        return root->keepAliveWith(
            ConnectivityBanner::around([&root](QWidget* b) { return new HomePage(*root, b); }));
    // The builder borrows the local `root` by reference, so it must run before this function
    // returns.
    return root->keepAliveWith(ConnectivityBanner::around(
        [&root](QWidget* b) { return new LoginPage(root->accounts(), b); }));
}

QList<RouteRow> homeRoutes(CurrentServices services) {
    QList<RouteRow> rows = shellRoutes(services);
    rows += infoRoutes([services] {
        const std::shared_ptr<AppServices> root = services();
        return heldBy(root,
                      InfoServices{&root->info(), &root->supportMessages(), &root->settingsApi()});
    });
    rows += settingsRoutes([services] {
        const std::shared_ptr<AppServices> root = services();
        return heldBy(root, root->settingsScreens());
    });
    rows += postViewsRoutes(currentOf(services, &AppServices::postViews));
    rows += spaceRoutes(currentOf(services, &AppServices::spaces));
    rows += communityRoutes(currentOf(services, &AppServices::communityServices));
    return rows;
}

} // namespace halvio
