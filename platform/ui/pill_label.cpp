/*
 * Paints a short text on a rounded patch sized to fit it. Text, font and padding give the size
 * hint; paintEvent() draws both patch and text itself, without QLabel's own painting.
 */
#include "platform/ui/pill_label.h"

#include <QPainter>
#include <QPainterPath>

namespace halvio {

PillLabel::PillLabel(const QString& text, const QColor& background, const QColor& foreground,
                     QWidget* parent)
    : QLabel(text, parent)
    , m_background(background)
    , m_foreground(foreground) {
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillLabel::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void PillLabel::setPadding(int horizontal, int vertical) {
    m_padX = horizontal;
    m_padY = vertical;
    // Padding is part of sizeHint(), so the layout must ask again; a new radius only needs a
    // repaint.
    updateGeometry();
}

QSize PillLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2 * m_padX, fm.height() + 2 * m_padY};
}

void PillLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // A widget 21 high leaves r 20 high, so a negative radius becomes 10.
    const qreal radius = m_radius < 0 ? r.height() / 2 : m_radius;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, m_background);
    p.setPen(m_foreground);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace halvio
