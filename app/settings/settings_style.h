#pragma once

#include <QColor>

class QWidget;

namespace halvio {

// The looks the settings screens share, taken from the theme (again after each theme change).
class SettingsStyle {
public:
    static void secondaryText(QWidget* label);
    static void errorText(QWidget* label);
    static void successText(QWidget* label);
    // A filled button in the theme's error colour.
    static void dangerButton(QWidget* button);
    // A rounded background of `accent` at `alpha` opacity (an accent of the theme when invalid:
    // its border colour).
    static void tint(QWidget* widget, const QColor& accent, qreal alpha, int radius);
};

} // namespace halvio
