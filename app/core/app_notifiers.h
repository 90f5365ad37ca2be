#pragma once

#include "platform/ui/notifier.h"

#include <QLocale>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace halvio {

class Navigator;
class Router;

enum class ThemeMode { Light, Dark };

// Process-wide interface values. Each is created with its default at first touch and lives
// until the process ends. Settings screens write them (and store the choice themselves); MyApp
// re-applies theme, locale, text scale and corner style to the whole window on each change.
Notifier<ThemeMode>& themeModeNotifier();    // light
Notifier<QLocale>& localeNotifier();         // "ar"
Notifier<QString>& fontScaleNotifier();      // "small", "medium" (default), "large", "custom"
Notifier<double>& customFontScaleNotifier(); // 1.0
Notifier<QString>& uiStyleNotifier();        // "default", "rounded", "minimal"
Notifier<bool>& autoPlayVideosNotifier();    // true; not restored at start-up
Notifier<int>& watchLaterRefreshNotifier();  // counter, writers add 1

// The application's root navigator, for code without a screen of its own (overlays such as
// the mini player). Null before MyApp is shown.
Navigator* appNavigatorKey();
void setAppNavigator(Navigator* navigator);

// The application's router; null before the root widget exists. Screens go to paths through
// it (`appRouter()->go(routes::home)`).
Router* appRouter();
void setAppRouter(Router* router);

// Whether the backend client holds a session now.
bool hasCurrentSession();

} // namespace halvio
