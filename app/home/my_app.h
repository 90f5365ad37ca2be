#pragma once

#include "platform/ui/theme_data.h"

#include <QWidget>

#include <memory>

namespace halvio {

class AccountsApi;
class AppServices;
class Navigator;
class Router;
class RouterView;
struct RouteState;

// The root widget: turns the interface notifiers into the window's look (theme, corner style,
// locale, text scale, right-to-left), owns the router with every area's routes, and holds the
// composition root of the signed-in user (a new one once the user changes: sign-in, sign-out,
// an account switch), whose screen opener serves the window. The program shell's accounts API
// serves the screens of no user (sign-in, registration, password reset) and the process's
// sign-in steps: each sign-in saves the account, a late token refresh updates its record.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    Router& router() const { return *m_router; }
    // The root for the client's current user; built anew when that user changed.
    std::shared_ptr<AppServices> services();
    Navigator& navigator() const { return *m_navigator; }
    // The program shell's accounts API, on the process's facade.
    AccountsApi& accounts() const { return *m_accounts; }

    // The theme built from the notifiers' current values.
    static ThemeData currentTheme();

private:
    void _applyLook();
    void _rebuild();

    // Shared with the account routes' rows, which outlive this widget in the route table.
    std::shared_ptr<AccountsApi> m_accounts;
    Router* m_router;
    RouterView* m_view;
    Navigator* m_navigator;
    std::shared_ptr<AppServices> m_services;
    QString m_servicesUser;
};

} // namespace halvio
