#pragma once

#include "platform/ui/modal_route.h"

#include <QColor>

class QScrollArea;

namespace halvio {

struct BottomSheetOptions {
    // Tap on the scrim, Escape and dragging the handle down close the sheet with an empty result.
    bool dismissible = true;
    bool showDragHandle = true;
    // Fixed height as a fraction of the window (0: sized to the content).
    qreal heightFraction = 0;
    // With both above 0 (and a heightFraction to open at), dragging the handle resizes the sheet
    // between these fractions of the window; pulled well below the lower one, a dismissible
    // sheet closes.
    qreal minDragFraction = 0;
    qreal maxDragFraction = 0;
    // Upper bounds: a fraction of the window and, when above 0, logical pixels. Taller content
    // scrolls inside the sheet.
    qreal maxHeightFraction = 0.9;
    int maxHeight = 0;
    // Wide windows get a centred sheet at most this wide (0: the full width).
    int maxWidth = 640;
    int cornerRadius = 16;
    // Invalid: the theme's surface colour.
    QColor background = {};
    int animationMs = 200;
};

// A modal sheet that slides up from the bottom of the main window. See showBottomSheet.
class BottomSheet : public ModalRoute {
    Q_OBJECT
public:
    BottomSheet(QWidget* content, const BottomSheetOptions& options);

    // The sheet's height as a fraction of the window while it is resizable, else 0.
    qreal currentFraction() const { return resizable() ? m_fraction : 0; }

    // Same as showBottomSheet.
    static PageResult showIn(QWidget* context, QWidget* content, const BottomSheetOptions& options);

protected:
    QRect panelGeometry() const override;
    QPainterPath panelShape(const QRectF& rect) const override;
    QRect animatedGeometry(const QRect& final, qreal progress) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight(int width) const;
    bool resizable() const;

    BottomSheetOptions m_options;
    QWidget* m_handle = nullptr;
    QScrollArea* m_scroll = nullptr;
    int m_dragOffset = 0;
    int m_dragStartY = -1;
    qreal m_fraction = 0; // the current height of a resizable sheet
    qreal m_dragStartFraction = 0;
};

// Shows `content` (owned by the sheet from now on) in a modal bottom sheet over the window of
// `context`. The result completes with the value given to closeSheet, or empty when dismissed.
PageResult showBottomSheet(QWidget* context, QWidget* content, BottomSheetOptions options = {});

// Closes the sheet or dialog that holds `widget` with `result`. Returns false when `widget` is
// in none.
bool closeSheet(QWidget* widget, const QVariant& result = {});

} // namespace halvio
