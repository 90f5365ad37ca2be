/*
 * Builds the composer's snack bars: both methods end in one showSnackBar call, which fixes the
 * text as white and takes the background from the caller's colour.
 */
#include "app/composer/composer_snack.h"

#include "platform/ui/snack_bar.h"

using namespace Qt::StringLiterals;

namespace halvio {

void ComposerSnack::show(QWidget* where, const QString& text, QRgb color) {
    if (!where)
        return;
    showSnackBar(where, text,
                 SnackBarOptions{.background = QColor::fromRgba(color), .textColor = Qt::white});
}

void ComposerSnack::unavailable(QWidget* where) {
    show(where, u"هذه الأداة غير متاحة بعد"_s, kRefusal);
}

} // namespace halvio
