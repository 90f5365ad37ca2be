#pragma once

#include "app/core/app_notifiers.h"

#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

namespace halvio {

class PreferenceStore;

// The interface choices found in the local stores at start-up. An empty field leaves its
// notifier at the default.
struct RestoredPreferences {
    std::optional<ThemeMode> themeMode;
    std::optional<QString> localeCode;
    std::optional<QString> fontScale;
    std::optional<double> customFontScale;
    std::optional<QString> uiStyle;
};

// Start-up restoration of theme mode, locale, text scale and corner style.
class InterfacePreferences {
public:
    // Reads the preference keys; the theme falls back to `boxTheme` (key "theme_mode" of the
    // box "cache", which may throw) only when the preference is missing, and only until the
    // box has been read once: a theme found there is written to the preferences, and an empty
    // box is noted under `boxThemeReadKey`.
    static RestoredPreferences read(PreferenceStore& preferences,
                                    const std::function<QJsonValue()>& boxTheme);
    static const QString boxThemeReadKey;
    // Writes the found values into the global notifiers (before MyApp exists, so no listener
    // runs for them).
    static void apply(const RestoredPreferences& restored);
};

} // namespace halvio
