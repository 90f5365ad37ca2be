/*
 * Holds the values and objects the whole interface shares. Each notifier is a function-local
 * static handed out by reference, so writers and listeners meet on the same object. The navigator
 * and the router are registered through their setters and only observed here, not owned.
 */
#include "app/core/app_notifiers.h"

#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

Notifier<ThemeMode>& themeModeNotifier() {
    static Notifier<ThemeMode> n(ThemeMode::Light);
    return n;
}
Notifier<QLocale>& localeNotifier() {
    static Notifier<QLocale> n(QLocale(u"ar"_s));
    return n;
}
Notifier<QString>& fontScaleNotifier() {
    static Notifier<QString> n(u"medium"_s);
    return n;
}
Notifier<double>& customFontScaleNotifier() {
    static Notifier<double> n(1.0);
    return n;
}
Notifier<QString>& uiStyleNotifier() {
    static Notifier<QString> n(u"default"_s);
    return n;
}
Notifier<bool>& autoPlayVideosNotifier() {
    static Notifier<bool> n(true);
    return n;
}
Notifier<int>& watchLaterRefreshNotifier() {
    static Notifier<int> n(0);
    return n;
}

// QPointer turns null once the navigator is destroyed, so the getter cannot hand out a dangling
// pointer.
static QPointer<Navigator> g_navigator;

Navigator* appNavigatorKey() {
    return g_navigator;
}

void setAppNavigator(Navigator* navigator) {
    g_navigator = navigator;
}

namespace {

QPointer<Router> g_appRouter;

} // namespace

Router* appRouter() {
    return g_appRouter;
}

void setAppRouter(Router* router) {
    g_appRouter = router;
}

// A null client counts as no session.
bool hasCurrentSession() {
    auto* client = supabase::SupabaseClient::instance();
    return client && client->auth().currentSession().has_value();
}

} // namespace halvio
