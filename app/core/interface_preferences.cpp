/*
 * Restores the saved interface choices in two steps: `read` collects them from the preference
 * store into a plain struct, and `apply` sets the notifiers for those that were found. Only the
 * theme has a second source, a callback asked when the store has no answer.
 */
#include "app/core/interface_preferences.h"

#include "app/core/core_logging.h"
#include "app/core/look_change_batch.h"
#include "platform/store/preference_store.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio {

const QString InterfacePreferences::boxThemeReadKey = u"theme_mode_box_read"_s;

RestoredPreferences InterfacePreferences::read(PreferenceStore& preferences,
                                               const std::function<QJsonValue()>& boxTheme) {
    RestoredPreferences out;

    std::optional<QString> theme = preferences.getString(u"theme_mode"_s);
    if (!theme && boxTheme && !preferences.getBool(boxThemeReadKey).value_or(false)) {
        try {
            const QJsonValue v = boxTheme();
            if (v.isString() && !v.toString().isEmpty())
                theme = v.toString();
            // Opening the box costs the first page a database; what it held is kept where the
            // next start looks first.
            const bool kept = theme ? preferences.setString(u"theme_mode"_s, *theme)
                                    : preferences.setBool(boxThemeReadKey, true);
            // A failed write does not lose the theme for this start; the box is simply asked again
            // next time.
            if (!kept)
                qCDebug(lcStartup) << "theme from cache box not kept in the preferences";
        } catch (const std::exception& e) {
            // An exception from the callback comes before either write, so the next start tries
            // the box again.
            qCDebug(lcStartup) << "theme from cache box unreadable:" << e.what();
        } catch (...) {
            qCDebug(lcStartup) << "theme from cache box unreadable";
        }
    }
    // Only the exact text "dark" gives the dark theme; any other stored text gives light.
    if (theme)
        out.themeMode = *theme == u"dark"_s ? ThemeMode::Dark : ThemeMode::Light;

    if (auto locale = preferences.getString(u"locale"_s); locale && !locale->isEmpty())
        out.localeCode = *locale;

    out.fontScale = preferences.getString(u"font_scale"_s);
    out.customFontScale = preferences.getDouble(u"font_scale_value"_s);
    // A stored number without a name, say 1.15, is given the name "custom"; a stored name is kept
    // beside the number.
    if (out.customFontScale && !out.fontScale)
        out.fontScale = u"custom"_s;

    out.uiStyle = preferences.getString(u"ui_style"_s);
    return out;
}

void InterfacePreferences::apply(const RestoredPreferences& restored) {
    // Lives until the function returns, so work deferred through the batch runs after the last
    // notifier is set.
    const LookChangeBatch oneRestyle;
    if (restored.themeMode)
        themeModeNotifier().set(*restored.themeMode);
    if (restored.localeCode)
        localeNotifier().set(QLocale(*restored.localeCode));
    if (restored.fontScale)
        fontScaleNotifier().set(*restored.fontScale);
    if (restored.customFontScale)
        customFontScaleNotifier().set(*restored.customFontScale);
    if (restored.uiStyle)
        uiStyleNotifier().set(*restored.uiStyle);
}

} // namespace halvio
