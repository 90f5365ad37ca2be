#include "app/home/my_app.h"

#include "app/accounts/forgot_password_page.h"
#include "app/accounts/login_page.h"
#include "app/accounts/register_wizard_page.h"
#include "app/accounts/reset_handler.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/message_page.h"
#include "app/core/page_factory.h"
#include "app/core/route_table.h"
#include "app/home/home_page.h"
#include "app/home/profile_route_page.h"
#include "app/offline/connectivity_banner.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ThemeData MyApp::currentTheme() {
    const QString style = uiStyleNotifier().value();
    ThemeData theme = themeModeNotifier().value() == ThemeMode::Dark
                          ? AppTheme::getDarkTheme(style)
                          : AppTheme::getLightTheme(style);
    theme.textScale =
        AppTheme::textScaleFactor(fontScaleNotifier().value(), customFontScaleNotifier().value());
    return theme;
}

MyApp::MyApp(QWidget* parent)
    : QWidget(parent)
    , _router(new Router(this)) {
    setObjectName(u"myApp"_s);
    // The router is a child of this widget: the pointer clears itself with it.
    setAppRouter(_router);
    setLayoutDirection(Qt::RightToLeft);

    // Literal paths before "/:username": it would otherwise take "/reset".
    auto build = [this](const RouteState& s) { return buildPage(s); };
    QList<Router::Route> table;
    const QStringList& patterns = RouteTable::patterns();
    const QString usernamePattern = patterns.at(int(Route::Username) - 1);
    for (const QString& pattern : patterns) {
        if (pattern == usernamePattern)
            continue;
        if (pattern == u"/user/:username"_s) {
            table.append({pattern, {}, [](const RouteState& s) -> std::optional<QString> {
                              return routes::profile(s.param(u"username"_s));
                          }});
            continue;
        }
        table.append({pattern, build, {}});
    }
    table.append({usernamePattern, build, {}});
    _router->setRoutes(table);
    _router->setRedirect([](const RouteState& s) -> std::optional<QString> {
        return RouteTable::redirect(s.location, hasCurrentSession());
    });
    _router->setUnknownBuilder([this](const RouteState&) { return _withBanner(_homeOrLogin()); });

    _view = new RouterView(_router);
    _view->setObjectName(u"routerView"_s);
    _navigator = new Navigator(_view, this);
    _navigator->setObjectName(u"rootNavigator"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    setAppNavigator(_navigator);
    // Going to a location replaces the whole history: pages pushed over the routed ones (the
    // reset-code page over the forgot-password page, say) must not stay on top of it.
    connect(_router, &Router::replaced, this, [this] {
        _navigator->popUntil([this](QWidget* page) { return page == _navigator->rootPage(); });
    });

    // Nested in this order; any change re-applies the look to every screen at once.
    themeModeNotifier().listen(this, [this] { _rebuild(); });
    localeNotifier().listen(this, [this] { _rebuild(); });
    fontScaleNotifier().listen(this, [this] { _rebuild(); });
    customFontScaleNotifier().listen(this, [this] { _rebuild(); });
    uiStyleNotifier().listen(this, [this] { _rebuild(); });
    _applyLook();

    _router->go(routes::home);
}

MyApp::~MyApp() {
    if (appNavigatorKey() == _navigator)
        setAppNavigator(nullptr);
}

void MyApp::_rebuild() {
    // Pages restyle in place (the style sheet and the theme's change notice reach every open
    // widget), so what the user typed, the step shown and the pushed pages all stay.
    _applyLook();
}

void MyApp::_applyLook() {
    QLocale::setDefault(localeNotifier().value());
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        AppTheme::apply(*app, currentTheme());
    // The whole window runs right to left whatever the locale.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    setLayoutDirection(Qt::RightToLeft);
    if (QWidget* w = window())
        w->setWindowTitle(u"هالفيو"_s);
}

QWidget* MyApp::_withBanner(QWidget* page) {
    return new ConnectivityBanner(page);
}

QWidget* MyApp::_homeOrLogin() {
    if (hasCurrentSession())
        return new HomePage();
    return new LoginPage();
}

QWidget* MyApp::buildPage(const RouteState& s) {
    const RouteMatch m = RouteTable::match(s.location);
    switch (m.route) {
    case Route::None:
    case Route::Home:
        return _withBanner(_homeOrLogin());
    case Route::App:
        return _withBanner(emptyPage(u"downloadAppPage"_s));
    case Route::Login:
        return _withBanner(new LoginPage());
    case Route::Signup:
        return _withBanner(new RegisterWizardPage());
    case Route::ForgotPassword:
        return _withBanner(new ForgotPasswordPage());
    case Route::Username:
        return new ProfileRoutePage(m.params.value(u"username"_s));
    case Route::Space:
        if (m.params.value(u"id"_s).trimmed().isEmpty())
            return new MessagePage(u"المساحة غير موجودة"_s);
        return emptyPage(u"spacePage"_s);
    case Route::Community:
        if (m.params.value(u"id"_s).trimmed().isEmpty())
            return new MessagePage(u"المجتمع غير موجود"_s);
        return emptyPage(u"communityPage"_s);
    case Route::Reset:
        return new ResetHandler(s.queryParameters);
    case Route::User: // redirected before it is built
        return _withBanner(_homeOrLogin());
    default:
        // Information, download, post and video pages of other areas.
        return emptyPage(u"page:"_s + m.path);
    }
}

} // namespace halvio
