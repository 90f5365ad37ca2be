/*
 * Paints a label centred on a filled capsule and fixes the widget's size to the text, so the pill
 * follows its font and not the space a layout offers.
 */
#include "app/charity_jobs/jobs/status_pill.h"

#include <QPainter>
#include <QPainterPath>

namespace halvio::jobs {

StatusPill::StatusPill(const QString& label, const QColor& fill, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_fill(fill) {
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 0.85);
    setFont(f);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusPill::setColors(const QColor& fill, const QColor& textColor, const QColor& border) {
    m_fill = fill;
    m_text = textColor;
    m_border = border;
    // Leaving out the border argument passes an invalid colour, which removes a border set
    // earlier.
    update();
}

void StatusPill::setPointSize(qreal points) {
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
    updateGeometry();
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics fm(font());
    // A text 40 wide and 15 high gives a pill of 56 by 21.
    return {fm.horizontalAdvance(m_label) + 16, fm.height() + 6};
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel border inside the widget; on the bare edge its outer
    // half would be clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, m_fill);
    if (m_border.isValid()) {
        p.setPen(QPen(m_border, 1));
        p.drawPath(path);
    }
    p.setPen(m_text);
    p.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace halvio::jobs
