#pragma once

#include "platform/ui/theme_data.h"

#include <QWidget>

namespace halvio {

class Navigator;
class Router;
class RouterView;
struct RouteState;

// The root widget: turns the interface notifiers into the window's look (theme, corner style,
// locale, text scale, right-to-left) and owns the router with the application's route table.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    Router& router() const { return *_router; }
    Navigator& navigator() const { return *_navigator; }

    // The theme built from the notifiers' current values.
    static ThemeData currentTheme();

    // The page a route state shows (also used for locations that match nothing).
    QWidget* buildPage(const RouteState& state);

private:
    void _applyLook();
    void _rebuild();
    QWidget* _withBanner(QWidget* page);
    QWidget* _homeOrLogin();

    Router* _router;
    RouterView* _view;
    Navigator* _navigator;
};

} // namespace halvio
