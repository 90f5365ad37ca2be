/*
 * Applies the theme and autoplay choices to the running app through the global notifiers and
 * writes them to the preference store. The functions keep no state of their own; the caller passes
 * in the stores. The text scale helpers only compute: they turn a size name into a factor, bound a
 * factor, or read one out of a JSON value.
 */
#include "app/settings/interface_choices.h"

#include "app/core/app_notifiers.h"
#include "app/settings/settings_logging.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

const QString InterfaceChoices::themeModeKey = u"theme_mode"_s;
const QString InterfaceChoices::autoPlayKey = u"auto_play_videos"_s;
const QString InterfaceChoices::fontScaleKey = u"font_scale"_s;
const QString InterfaceChoices::fontScaleValueKey = u"font_scale_value"_s;
const QString InterfaceChoices::uiStyleKey = u"ui_style"_s;
const QString InterfaceChoices::localeKey = u"locale"_s;

// The notifier changes before anything is written, so on a false result the new theme is already
// showing but has not been kept.
bool InterfaceChoices::setDarkMode(bool dark, PreferenceStore& preferences, Box* cache) {
    themeModeNotifier().set(dark ? ThemeMode::Dark : ThemeMode::Light);
    const QString text = dark ? u"dark"_s : u"light"_s;
    if (!preferences.setString(themeModeKey, text)) {
        qCDebug(lcSettings) << "theme preference not written";
        return false;
    }
    // The box holds a second copy. A refused put or an exception is only logged, because the
    // preference is already written and decides the result.
    try {
        if (cache && !cache->put(themeModeKey, text))
            qCDebug(lcSettings) << "theme not written to the cache box";
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "theme not written to the cache box:" << e.what();
    }
    return true;
}

bool InterfaceChoices::setAutoPlay(bool on, PreferenceStore& preferences) {
    const bool stored = preferences.setBool(autoPlayKey, on);
    autoPlayVideosNotifier().set(on);
    return stored;
}

bool InterfaceChoices::autoPlay(const PreferenceStore& preferences) {
    return preferences.getBool(autoPlayKey).value_or(true);
}

double InterfaceChoices::presetScale(const QString& size) {
    if (size == u"small"_s)
        return 0.85;
    if (size == u"large"_s)
        return 1.15;
    return 1.0;
}

// With the limits 0.6 and 1.6, a factor of 2.0 becomes 1.6 and 0.3 becomes 0.6.
double InterfaceChoices::clampScale(double factor) {
    return std::clamp(factor, minScale, maxScale);
}

std::optional<double> InterfaceChoices::readScale(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    // The whole trimmed text must parse: " 1.25 " gives 1.25, while "1.25x" or an empty text gives
    // none. The result is not clamped here.
    if (value.isString()) {
        bool ok = false;
        const double v = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

} // namespace halvio
