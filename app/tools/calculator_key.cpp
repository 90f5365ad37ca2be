/*
 * Paints a calculator key by hand and leaves the clicks and the pressed state to QAbstractButton.
 * The caption serves as button text and accessible name.
 */
#include "app/tools/calculator_key.h"

#include <QPainter>
#include <QPainterPath>

namespace halvio {

CalculatorKey::CalculatorKey(const QString& caption, const QColor& background, QWidget* parent)
    : QAbstractButton(parent)
    , m_background(background) {
    setText(caption);
    setAccessibleName(caption);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont f = font();
    f.setPointSizeF(20 * 0.75);
    setFont(f);
}

QSize CalculatorKey::sizeHint() const {
    return {72, 60};
}

void CalculatorKey::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Each cell is 1.2 times wider than high; the key fills it with a small gap.
    QRectF cell = QRectF(rect()).adjusted(3, 3, -3, -3);
    // The largest 1.2 to 1 rectangle that fits is centred in the cell: a cell of 200 by 60 gives a
    // key of 72 by 60, one of 94 by 94 gives about 94 by 78.
    const qreal h = std::min(cell.height(), cell.width() / 1.2);
    const qreal w = std::min(cell.width(), h * 1.2);
    const QRectF key(cell.center().x() - w / 2, cell.center().y() - h / 2, w, h);
    QColor fill = m_background;
    // Pressed is tested first, as a key held down is usually under the mouse too.
    if (isDown())
        fill = fill.lighter(130);
    else if (underMouse())
        fill = fill.lighter(112);
    QPainterPath path;
    path.addRoundedRect(key, 12, 12);
    p.fillPath(path, fill);
    p.setPen(Qt::white);
    p.drawText(key, Qt::AlignCenter, text());
}

} // namespace halvio
