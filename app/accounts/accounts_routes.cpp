/*
 * Builds the route rows for login, sign-up, forgotten password and reset. Each row carries a
 * factory that creates its page on demand, and all pages work on the same AccountsApi.
 */
#include "app/accounts/accounts_routes.h"

#include "app/accounts/forgot_password_page.h"
#include "app/accounts/login_page.h"
#include "app/accounts/register_wizard_page.h"
#include "app/accounts/reset_handler.h"
#include "app/offline/connectivity_banner.h"

using namespace Qt::StringLiterals;

namespace halvio {

// Each factory copies the shared pointer, so the AccountsApi lives at least as long as the rows;
// the pages themselves get only a reference.
QList<RouteRow> accountsRoutes(std::shared_ptr<AccountsApi> accounts,
                               RegisterWizardPage::Options wizard) {
    return {
        {Route::Login, routes::login,
         [accounts](const RouteState&) {
             // The inner lambda borrows accounts by reference, so it must be called before
             // around() returns.
             return ConnectivityBanner::around(
                 [&accounts](QWidget* b) { return new LoginPage(*accounts, b); });
         },
         true},
        {Route::Signup, routes::signup,
         [accounts, wizard](const RouteState&) {
             return ConnectivityBanner::around([&accounts, &wizard](QWidget* b) {
                 return new RegisterWizardPage(*accounts, wizard, b);
             });
         },
         true},
        {Route::ForgotPassword, routes::forgotPassword,
         [accounts](const RouteState&) {
             return ConnectivityBanner::around(
                 [&accounts](QWidget* b) { return new ForgotPasswordPage(*accounts, b); });
         },
         true},
        {Route::Reset, routes::reset,
         [accounts](const RouteState& s) { return new ResetHandler(*accounts, s.queryParameters); },
         true},
    };
}

} // namespace halvio
