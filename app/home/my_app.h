#pragma once

#include "platform/ui/theme_data.h"

#include <QWidget>

#include <memory>

namespace halvio {

class AppServices;
class Navigator;
class Router;
class RouterView;
struct RouteState;

// The root widget: turns the interface notifiers into the window's look (theme, corner style,
// locale, text scale, right-to-left), owns the router with every area's routes, and holds the
// composition root of the signed-in user (a new one once the user changes: sign-in, sign-out,
// an account switch), whose screen opener serves the window.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    Router& router() const { return *m_router; }
    // The root for the client's current user; built anew when that user changed.
    std::shared_ptr<AppServices> services();
    Navigator& navigator() const { return *m_navigator; }

    // The theme built from the notifiers' current values.
    static ThemeData currentTheme();

private:
    void _applyLook();
    void _rebuild();

    Router* m_router;
    RouterView* m_view;
    Navigator* m_navigator;
    std::shared_ptr<AppServices> m_services;
    QString m_servicesUser;
};

} // namespace halvio
