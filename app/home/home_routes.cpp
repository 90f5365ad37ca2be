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
#include "app/info/about_us_page.h"
#include "app/info/contact_us_page.h"
#include "app/info/dmca_page.h"
#include "app/info/download_page.h"
#include "app/info/faq_page.h"
#include "app/info/halvio_download_page.h"
#include "app/info/info_api.h"
#include "app/info/morvex_terms_page.h"
#include "app/info/privacy_policy_page.h"
#include "app/info/report_issue_page.h"
#include "app/info/support_center_page.h"
#include "app/info/terms_of_service_page.h"
#include "app/info/values_mission_page.h"
#include "app/offline/connectivity_banner.h"
#include "app/post_views/post_views_screens.h"
#include "app/settings/account_deletion_page.h"
#include "app/settings/security_privacy_page.h"
#include "app/settings/settings_api.h"
#include "app/spaces/space_route_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

QWidget* homeOrLoginPage(const CurrentServices& services) {
    const std::shared_ptr<AppServices> root = services();
    if (hasCurrentSession())
        return root->keepAliveWith(
            ConnectivityBanner::around([&root](QWidget* b) { return new HomePage(*root, b); }));
    return root->keepAliveWith(ConnectivityBanner::around(
        [&root](QWidget* b) { return new LoginPage(root->accounts(), b); }));
}

QList<RouteRow> homeRoutes(CurrentServices services) {
    // The information pages open signed in or out, each built without arguments.
    const auto information = [](Route id, const QString& path, QWidget* (*build)()) {
        return RouteRow{id, path, [build](const RouteState&) { return build(); }, true};
    };
    // Pages that open signed in or out but call the backend: built on the root, which they
    // keep alive.
    const auto onRoot = [services](Route id, const QString& path, QWidget* (*build)(AppServices&)) {
        return RouteRow{id, path,
                        [services, build](const RouteState&) {
                            const std::shared_ptr<AppServices> root = services();
                            return root->keepAliveWith(build(*root));
                        },
                        true};
    };
    return {
        {Route::Home, routes::home,
         [services](const RouteState&) { return homeOrLoginPage(services); }},
        onRoot(Route::Apk, routes::apk,
               [](AppServices& root) -> QWidget* {
                   DownloadPage::Options options;
                   options.api = &root.info();
                   return new DownloadPage(options);
               }),
        // The product page keeps the signed-in rule of its route.
        {Route::App, routes::app,
         [](const RouteState&) -> QWidget* {
             return ConnectivityBanner::around(
                 [](QWidget* b) { return new HalvioDownloadPage(b); });
         }},
        information(Route::PrivacyPolicy, routes::privacyPolicy,
                    []() -> QWidget* { return new PrivacyPolicyPage(); }),
        information(Route::Terms, routes::terms,
                    []() -> QWidget* { return new TermsOfServicePage(); }),
        information(Route::MorvexTerms, routes::morvexTerms,
                    []() -> QWidget* { return new MorvexTermsPage(); }),
        // The public forms send through the root's support inbox.
        onRoot(Route::Dmca, routes::dmca,
               [](AppServices& root) -> QWidget* { return new DMCAPage(root.supportMessages()); }),
        onRoot(Route::ContactUs, routes::contactUs,
               [](AppServices& root) -> QWidget* {
                   return new ContactUsPage(root.supportMessages());
               }),
        // These two prove a signed-in sender through the root's settings calls and send through
        // its support inbox.
        onRoot(Route::ReportProblem, routes::reportProblem,
               [](AppServices& root) -> QWidget* {
                   ReportIssuePage::Options options;
                   options.settings = &root.settingsApi();
                   options.messages = &root.supportMessages();
                   return new ReportIssuePage(options);
               }),
        onRoot(Route::DeleteAccount, routes::deleteAccount,
               [](AppServices& root) -> QWidget* {
                   return new AccountDeletionPage(root.settingsApi(), root.supportMessages());
               }),
        onRoot(Route::HelpCenter, routes::helpCenter,
               [](AppServices& root) -> QWidget* {
                   return new SupportCenterPage(root.supportMessages());
               }),
        information(Route::Faq, routes::faq, []() -> QWidget* { return new FAQPage(); }),
        information(Route::OurValues, routes::ourValues,
                    []() -> QWidget* { return new ValuesMissionPage(); }),
        information(Route::AboutUs, routes::aboutUs,
                    []() -> QWidget* { return new AboutUsPage(); }),
        onRoot(Route::SecurityPrivacy, routes::securityPrivacy,
               [](AppServices& root) -> QWidget* {
                   return new SecurityPrivacyPage(root.settingsScreens());
               }),
        {Route::Post, u"/post/:id"_s,
         [services](const RouteState& state) {
             const std::shared_ptr<AppServices> root = services();
             return root->keepAliveWith(PostViewsScreens::postPage(state, root->postViews()));
         },
         true},
        {Route::Video, u"/video/:id"_s,
         [services](const RouteState& state) {
             const std::shared_ptr<AppServices> root = services();
             return root->keepAliveWith(PostViewsScreens::videoPage(state, root->postViews()));
         },
         true},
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
             auto* page =
                 new ProfileRoutePage(s.param(u"username"_s), root->homeApi(),
                                      [weak](const QString& userId, const QString& name) {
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
