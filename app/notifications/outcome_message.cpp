/*
 * Turns a result colour into snack bar options: a valid colour sets background and text together,
 * an invalid one neither.
 */
#include "app/notifications/outcome_message.h"

#include "platform/ui/snack_bar.h"

namespace halvio {

void showOutcome(QWidget* context, const QString& text, const QColor& colour) {
    SnackBarOptions options;
    if (colour.isValid()) {
        options.background = colour;
        options.textColor = Qt::white;
    }
    showSnackBar(context, text, options);
}

} // namespace halvio
