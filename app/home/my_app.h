#pragma once

#include "platform/ui/theme_data.h"

#include <QWidget>

namespace halvio {

class Navigator;
class Router;
class RouterView;
struct RouteState;

// The root widget: turns the interface notifiers into the window's look (theme, corner style,
// locale, text scale, right-to-left) and owns the router with every area's routes.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    Router& router() const { return *m_router; }
    Navigator& navigator() const { return *m_navigator; }

    // The theme built from the notifiers' current values.
    static ThemeData currentTheme();

private:
    void _applyLook();
    void _rebuild();

    Router* m_router;
    RouterView* m_view;
    Navigator* m_navigator;
};

} // namespace halvio
