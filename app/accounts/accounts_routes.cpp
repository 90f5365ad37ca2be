#include "app/accounts/accounts_routes.h"

#include "app/accounts/forgot_password_page.h"
#include "app/accounts/login_page.h"
#include "app/accounts/register_wizard_page.h"
#include "app/accounts/reset_handler.h"
#include "app/offline/connectivity_banner.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> accountsRoutes(RegisterWizardPage::Options wizard) {
    return {
        {Route::Login, routes::login,
         [](const RouteState&) {
             return ConnectivityBanner::around([](QWidget* b) { return new LoginPage(b); });
         },
         true},
        {Route::Signup, routes::signup,
         [wizard](const RouteState&) {
             return ConnectivityBanner::around(
                 [&wizard](QWidget* b) { return new RegisterWizardPage(wizard, b); });
         },
         true},
        {Route::ForgotPassword, routes::forgotPassword,
         [](const RouteState&) {
             return ConnectivityBanner::around(
                 [](QWidget* b) { return new ForgotPasswordPage(b); });
         },
         true},
        {Route::Reset, routes::reset,
         [](const RouteState& s) { return new ResetHandler(s.queryParameters); }, true},
    };
}

} // namespace halvio
