/*
 * Turns the information, download and support pages into rows of the route table. No page is built
 * while the list is made: each row holds a function that creates a new page when it is called. Two
 * local helpers write all the rows but one: information() for pages that need nothing, and
 * onServices() for pages that take their backend objects from InfoServices. The product page's row
 * is written by hand because it differs in both its wrapper and its access rule.
 */
#include "app/info/info_routes.h"

#include "app/info/about_us_page.h"
#include "app/info/contact_us_page.h"
#include "app/info/dmca_page.h"
#include "app/info/download_page.h"
#include "app/info/faq_page.h"
#include "app/info/halvio_download_page.h"
#include "app/info/morvex_terms_page.h"
#include "app/info/privacy_policy_page.h"
#include "app/info/report_issue_page.h"
#include "app/info/support_center_page.h"
#include "app/info/terms_of_service_page.h"
#include "app/info/values_mission_page.h"
#include "app/offline/connectivity_banner.h"

namespace halvio {

QList<RouteRow> infoRoutes(CurrentOf<InfoServices> services) {
    // The static pages, each built without arguments.
    const auto information = [](Route id, const QString& path, QWidget* (*build)()) {
        // The builder is a plain function pointer, so the lambdas passed in must capture nothing.
        // The closing true opens the route to signed-out users; the product page's row leaves it
        // out.
        return RouteRow{id, path, [build](const RouteState&) { return build(); }, true};
    };
    // Pages that call the backend: built on the session's services, which they keep alive.
    const auto onServices = [services](Route id, const QString& path,
                                       QWidget* (*build)(const InfoServices&)) {
        // Adapts a builder to the shape rowOn calls: the route state is dropped, and the services
        // reach the builder as const.
        const auto page = [build](const RouteState&, InfoServices& s) { return build(s); };
        return rowOn<InfoServices>(services, id, path, page, true);
    };
    // The members of InfoServices start as null, while the form rows dereference messages as they
    // build and the report page does so in its constructor. The inbox must therefore be set before
    // any of those routes is opened.
    return {
        onServices(Route::Apk, routes::apk,
                   [](const InfoServices& s) -> QWidget* {
                       DownloadPage::Options options;
                       options.api = s.info;
                       return new DownloadPage(options);
                   }),
        // The product page keeps the signed-in rule of its route.
        {Route::App, routes::app,
         [](const RouteState&) -> QWidget* {
             // The page is created inside the callback because its parent is the widget that the
             // banner's wrapper passes in.
             return ConnectivityBanner::around(
                 [](QWidget* b) { return new HalvioDownloadPage(b); });
         }},
        information(Route::PrivacyPolicy, routes::privacyPolicy,
                    []() -> QWidget* { return new PrivacyPolicyPage(); }),
        information(Route::Terms, routes::terms,
                    []() -> QWidget* { return new TermsOfServicePage(); }),
        information(Route::MorvexTerms, routes::morvexTerms,
                    []() -> QWidget* { return new MorvexTermsPage(); }),
        // The public forms send through the support inbox.
        onServices(Route::Dmca, routes::dmca,
                   [](const InfoServices& s) -> QWidget* { return new DMCAPage(*s.messages); }),
        onServices(
            Route::ContactUs, routes::contactUs,
            [](const InfoServices& s) -> QWidget* { return new ContactUsPage(*s.messages); }),
        // This one proves a signed-in sender through the settings calls.
        onServices(Route::ReportProblem, routes::reportProblem,
                   [](const InfoServices& s) -> QWidget* {
                       ReportIssuePage::Options options;
                       options.settings = s.settings;
                       options.messages = s.messages;
                       return new ReportIssuePage(options);
                   }),
        onServices(
            Route::HelpCenter, routes::helpCenter,
            [](const InfoServices& s) -> QWidget* { return new SupportCenterPage(*s.messages); }),
        information(Route::Faq, routes::faq, []() -> QWidget* { return new FAQPage(); }),
        information(Route::OurValues, routes::ourValues,
                    []() -> QWidget* { return new ValuesMissionPage(); }),
        information(Route::AboutUs, routes::aboutUs,
                    []() -> QWidget* { return new AboutUsPage(); }),
    };
}

} // namespace halvio
