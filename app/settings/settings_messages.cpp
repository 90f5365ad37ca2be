/*
 * Shows the snack bars of the settings screens and turns exceptions into text for them. Success
 * and error bars take their background from the theme around the given widget and always write in
 * white; notes pass no options.
 */
#include "app/settings/settings_messages.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "platform/ui/snack_bar.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace halvio {

void SettingsMessages::success(QWidget* context, const QString& text) {
    SnackBarOptions options;
    options.background = AppTheme::getSuccessColor(context);
    options.textColor = Qt::white;
    showSnackBar(context, text, options);
}

void SettingsMessages::error(QWidget* context, const QString& text) {
    SnackBarOptions options;
    options.background = AppTheme::getErrorColor(context);
    options.textColor = Qt::white;
    showSnackBar(context, text, options);
}

void SettingsMessages::note(QWidget* context, const QString& text) {
    showSnackBar(context, text);
}

// Takes out every occurrence of the marker, not just a leading one, so nested wrappers leave none
// behind.
QString SettingsMessages::textOf(const std::exception& e) {
    QString text = ErrorUtils::errorText(e);
    text.remove(u"Exception: "_s);
    return text;
}

} // namespace halvio
