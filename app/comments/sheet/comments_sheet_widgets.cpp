/*
 * Builds two small parts for the comments sheet: a flat icon button coloured from its parent's
 * theme, and a snack bar on a background the caller picks.
 */
#include "app/comments/sheet/comments_sheet_widgets.h"

#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QToolButton>

namespace halvio {

QToolButton* commentsSheetButton(const QString& icon, const QString& tip, const QString& name,
                                 QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // The button has no text, so the tooltip doubles as its name for screen readers.
    b->setAccessibleName(tip);
    // The colour is read from the parent's theme when the button is made.
    b->setIcon(Icons::icon(icon, ThemeData::of(parent).colors.onSurfaceVariant, 22));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void commentsSheetSnack(QWidget* context, const QString& text, const QColor& ground) {
    SnackBarOptions o;
    o.background = ground;
    showSnackBar(context, text, o);
}

} // namespace halvio
