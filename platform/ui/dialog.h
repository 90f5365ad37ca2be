#pragma once

#include "platform/ui/modal_route.h"

#include <QColor>

namespace halvio {

struct DialogOptions {
    // Tap on the scrim and Escape close the dialog with an empty result.
    bool dismissible = true;
    int maxWidth = 560;
    // Space kept free around the card.
    int margin = 40;
    // Below 0: the theme's dialog radius.
    int cornerRadius = -1;
    // Invalid: the theme's surface colour.
    QColor background = {};
    int animationMs = 150;
};

// A modal card centred in the main window. See showDialog.
class Dialog : public ModalRoute {
    Q_OBJECT
public:
    Dialog(QWidget* content, const DialogOptions& options);

    // Same as showDialog.
    static PageResult showIn(QWidget* context, QWidget* content, const DialogOptions& options);

protected:
    QRect panelGeometry() const override;
    QPainterPath panelShape(const QRectF& rect) const override;
    QRect animatedGeometry(const QRect& final, qreal progress) const override;

private:
    DialogOptions m_options;
};

// Shows `content` (owned by the dialog from now on) centred over the window of `context`. The
// result completes with the value given to closeDialog, or empty when dismissed. An overload
// rather than a default of the options: g++ 12 destroys twice the options a default builds in
// a statement that awaits the result.
PageResult showDialog(QWidget* context, QWidget* content);
PageResult showDialog(QWidget* context, QWidget* content, DialogOptions options);

// Closes the dialog or sheet that holds `widget` with `result`.
bool closeDialog(QWidget* widget, const QVariant& result = {});

} // namespace halvio
