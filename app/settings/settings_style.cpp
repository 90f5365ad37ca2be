/*
 * Applies the shared looks of the settings screens to widgets made elsewhere. Text looks are set
 * as theme roles, while the button and the tint write a style sheet from a callback registered for
 * theme changes, so their colours are worked out anew each time.
 */
#include "app/settings/settings_style.h"

#include "app/core/app_theme.h"
#include "platform/ui/theme_data.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

void SettingsStyle::secondaryText(QWidget* label) {
    ThemeData::setRole(label, ThemeData::Role::secondaryText);
}

void SettingsStyle::errorText(QWidget* label) {
    ThemeData::setRole(label, ThemeData::Role::errorText);
}

void SettingsStyle::successText(QWidget* label) {
    ThemeData::setRole(label, ThemeData::Role::successText);
}

// The disabled state keeps the same hue at half opacity. The style sheet replaces whatever the
// button had.
void SettingsStyle::dangerButton(QWidget* button) {
    AppTheme::onThemeChange(button, [button] {
        const QColor error = AppTheme::getErrorColor(button);
        QColor faded = error;
        faded.setAlphaF(0.5);
        button->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border-radius: 8px; }"
            u" QPushButton:disabled { background: %3; }"_s.arg(
                AppTheme::css(error), AppTheme::css(QColor(Qt::white)), AppTheme::css(faded)));
    });
}

void SettingsStyle::tint(QWidget* widget, const QColor& accent, qreal alpha, int radius) {
    // Without this attribute a plain QWidget subclass does not paint a style sheet background.
    widget->setAttribute(Qt::WA_StyledBackground);
    AppTheme::onThemeChange(widget, [widget, accent, alpha, radius] {
        // A valid accent stays the same across themes; an invalid one is looked up each time. The
        // alpha given replaces the accent's own rather than multiplying it: a half-transparent
        // accent with 0.12 ends up at 0.12.
        QColor c = accent.isValid() ? accent : AppTheme::getBorderColor(widget);
        c.setAlphaF(alpha);
        widget->setStyleSheet(
            u"background: %1; border-radius: %2px;"_s.arg(AppTheme::css(c)).arg(radius));
    });
}

} // namespace halvio
