#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvio {

class Box;
class PreferenceStore;

// The interface choices the settings screens apply at once (through the global notifiers)
// and keep in the device stores, from which start-up restores them.
class InterfaceChoices {
public:
    // Preference keys (the theme also under the same key of the box "cache").
    static const QString themeModeKey;      // "theme_mode": "dark" / "light"
    static const QString autoPlayKey;       // "auto_play_videos": bool, absent = on
    static const QString fontScaleKey;      // "font_scale": small / medium / large / custom
    static const QString fontScaleValueKey; // "font_scale_value": real
    static const QString uiStyleKey;        // "ui_style": default / rounded / minimal
    static const QString localeKey;         // "locale": language code

    static constexpr double minScale = 0.6;
    static constexpr double maxScale = 1.6;

    // Theme notifier, then the preference, then the box; false when the preference refused.
    static bool setDarkMode(bool dark, PreferenceStore& preferences, Box* cache);
    // The preference, then the notifier (players read the preference when they start).
    static bool setAutoPlay(bool on, PreferenceStore& preferences);
    static bool autoPlay(const PreferenceStore& preferences);

    // 0.85 small, 1.15 large, 1.0 otherwise.
    static double presetScale(const QString& size);
    static double clampScale(double factor);
    // A stored factor: a number, or a text holding one; none otherwise.
    static std::optional<double> readScale(const QJsonValue& value);
};

} // namespace halvio
