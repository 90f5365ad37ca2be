#include "app/home/my_app.h"

#include "app/social_graph/social_graph_slots.h"

#include "app/accounts/accounts_api.h"
#include "app/accounts/accounts_routes.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/look_change_batch.h"
#include "app/core/route_table.h"
#include "app/core/supabase_service.h"
#include "app/hashtags/page/hashtag_page.h"
#include "app/hashtags/page/hashtag_routes.h"
#include "app/home/app_services.h"
#include "app/home/home_routes.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/text_scale_follower.h"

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
    , m_router(new Router(this)) {
    setObjectName(u"myApp"_s);
    // The router is a child of this widget: the pointer clears itself with it.
    setAppRouter(m_router);
    setLayoutDirection(Qt::RightToLeft);

    // Every area's routed screens in one table.
    RouteTable& table = appRoutes();
    table.clear();
    m_accounts = AppServices::forShell();
    m_accounts->saveAccountsOnSignIn();
    m_accounts->keepSavedTokensFresh();
    const QPointer<MyApp> self{this};
    const CurrentServices current = [self]() -> std::shared_ptr<AppServices> {
        return self ? self->services() : AppServices::forProcess();
    };
    table.add(accountsRoutes(
        m_accounts, SocialGraphSlots::wizardOptions(
                        [current] {
                            const std::shared_ptr<AppServices> root = current();
                            return std::shared_ptr<SocialGraphApi>(root, &root->socialGraph());
                        },
                        [current] {
                            const std::shared_ptr<AppServices> root = current();
                            return std::shared_ptr<FollowRequestService>(root, &root->follows());
                        })));
    table.add(homeRoutes(current));
    table.add(hashtagRoutes([current](const QString& tag) -> QWidget* {
        const std::shared_ptr<AppServices> root = current();
        HashtagPage::Options options;
        options.api = &root->hashtags();
        options.cards = &root->cards();
        return root->keepAliveWith(new HashtagPage(tag, options));
    }));
    m_router->setRoutes(table.routerRoutes());
    m_router->setRedirect([](const RouteState& s) -> std::optional<QString> {
        return appRoutes().redirect(s.location, hasCurrentSession());
    });
    m_router->setUnknownBuilder([current](const RouteState&) { return homeOrLoginPage(current); });

    m_view = new RouterView(m_router);
    m_view->setObjectName(u"routerView"_s);
    m_navigator = new Navigator(m_view, this);
    m_navigator->setObjectName(u"rootNavigator"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    setAppNavigator(m_navigator);
    // Going to a location replaces the whole history: pages pushed over the routed ones (the
    // reset-code page over the forgot-password page, say) must not stay on top of it.
    connect(m_router, &Router::replaced, this, [this] {
        m_navigator->popUntil([this](QWidget* page) { return page == m_navigator->rootPage(); });
    });

    // Nested in this order; any change re-applies the look to every screen at once.
    themeModeNotifier().listen(this, [this] { _rebuild(); });
    localeNotifier().listen(this, [this] { _rebuild(); });
    fontScaleNotifier().listen(this, [this] { _rebuild(); });
    customFontScaleNotifier().listen(this, [this] { _rebuild(); });
    uiStyleNotifier().listen(this, [this] { _rebuild(); });
    _applyLook();

    m_router->go(routes::home);
}

MyApp::~MyApp() {
    if (appNavigatorKey() == m_navigator)
        setAppNavigator(nullptr);
}

std::shared_ptr<AppServices> MyApp::services() {
    const std::optional<QString> user = m_accounts->session().getCurrentUserId();
    const QString userId = user.value_or(QString());
    if (!m_services || userId != m_servicesUser) {
        // Pages built on the earlier root keep it until they go.
        m_services = AppServices::forProcess(m_accounts.get());
        m_servicesUser = userId;
        m_services->attachTo(this);
    }
    return m_services;
}

void MyApp::_rebuild() {
    // Pages restyle in place (the style sheet and the theme's change notice reach every open
    // widget), so what the user typed, the step shown and the pushed pages all stay.
    LookChangeBatch::applyOrDefer(this, [this] { _applyLook(); });
}

void MyApp::_applyLook() {
    QLocale::setDefault(localeNotifier().value());
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const ThemeData theme = currentTheme();
        AppTheme::apply(*app, theme);
        // Texts sized in pixels of their own take the scale the application font carries.
        TextScaleFollower::apply(*app, theme.textScale);
    }
    // The whole window runs right to left whatever the locale.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    setLayoutDirection(Qt::RightToLeft);
    if (QWidget* w = window())
        w->setWindowTitle(u"هالفيو"_s);
}

} // namespace halvio
