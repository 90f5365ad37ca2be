#include "app/home/home_routes.h"

#include "app/accounts/login_page.h"
#include "app/communities/community_route_page.h"
#include "app/core/app_notifiers.h"
#include "app/core/message_page.h"
#include "app/core/page_factory.h"
#include "app/core/screen_opener.h"
#include "app/home/app_services.h"
#include "app/home/home_page.h"
#include "app/home/profile_route_page.h"
#include "app/offline/connectivity_banner.h"
#include "app/post_views/post_views_screens.h"
#include "app/settings/account_deletion_page.h"
#include "app/settings/security_privacy_page.h"
#include "app/spaces/space_route_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Information, download and video pages of areas not built yet: they say so.
QWidget* placeholderPage(const RouteState& s) {
    return ScreenOpener::notAvailablePage(QString(), u"page:"_s + s.path);
}

} // namespace

QWidget* homeOrLoginPage(const CurrentServices& services) {
    if (hasCurrentSession()) {
        const std::shared_ptr<AppServices> root = services();
        return root->keepAliveWith(new ConnectivityBanner(new HomePage(*root)));
    }
    return new ConnectivityBanner(new LoginPage());
}

QList<RouteRow> homeRoutes(CurrentServices services) {
    const auto information = [](Route id, const QString& path) {
        return RouteRow{id, path, placeholderPage, true};
    };
    return {
        {Route::Home, routes::home,
         [services](const RouteState&) { return homeOrLoginPage(services); }},
        information(Route::Apk, routes::apk),
        {Route::App, routes::app,
         [](const RouteState&) {
             return new ConnectivityBanner(
                 ScreenOpener::notAvailablePage(QString(), u"downloadAppPage"_s));
         }},
        information(Route::PrivacyPolicy, routes::privacyPolicy),
        information(Route::Terms, routes::terms),
        information(Route::MorvexTerms, routes::morvexTerms),
        information(Route::Dmca, routes::dmca),
        information(Route::ContactUs, routes::contactUs),
        information(Route::ReportProblem, routes::reportProblem),
        {Route::DeleteAccount, routes::deleteAccount,
         [](const RouteState&) -> QWidget* { return new AccountDeletionPage(); }, true},
        information(Route::HelpCenter, routes::helpCenter),
        information(Route::Faq, routes::faq),
        information(Route::OurValues, routes::ourValues),
        information(Route::AboutUs, routes::aboutUs),
        {Route::SecurityPrivacy, routes::securityPrivacy,
         [](const RouteState&) -> QWidget* { return new SecurityPrivacyPage(); }, true},
        {Route::Post, u"/post/:id"_s,
         [services](const RouteState& state) {
             const std::shared_ptr<AppServices> root = services();
             return root->keepAliveWith(PostViewsScreens::postPage(state, root->postViews()));
         },
         true},
        {Route::Video, u"/video/:id"_s, placeholderPage, true},
        {Route::User,
         u"/user/:username"_s,
         {},
         true,
         [](const RouteState& s) -> std::optional<QString> {
             return routes::profile(s.param(u"username"_s));
         }},
        {Route::Username, u"/:username"_s,
         [services](const RouteState& s) {
             const std::shared_ptr<AppServices> root = services();
             const std::weak_ptr<AppServices> weak = root;
             auto* page = new ProfileRoutePage(
                 s.param(u"username"_s), [weak](const QString& userId, const QString& name) {
                     const std::shared_ptr<AppServices> alive = weak.lock();
                     return alive ? alive->profilePage(userId, name) : nullptr;
                 });
             return root->keepAliveWith(page);
         },
         true},
        {Route::Space, u"/space/:id"_s,
         [services](const RouteState& state) {
             const std::shared_ptr<AppServices> root = services();
             return root->keepAliveWith(new SpaceRoutePage(state.param(u"id"_s), root->spaces()));
         }},
        {Route::Community, u"/community/:id"_s,
         [services](const RouteState& state) {
             const std::shared_ptr<AppServices> root = services();
             return root->keepAliveWith(
                 new CommunityRoutePage(state.param(u"id"_s), root->communityServices()));
         }},
    };
}

} // namespace halvio
