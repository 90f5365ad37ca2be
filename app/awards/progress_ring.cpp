#include "app/awards/progress_ring.h"

#include <QPainter>

#include <algorithm>

namespace halvio {

ProgressRing::ProgressRing(double progress, QColor color, QColor background, int strokeWidth,
                           int diameter, QWidget* parent)
    : QWidget(parent)
    , m_progress(std::clamp(progress, 0.0, 1.0))
    , m_color(color)
    , m_background(background)
    , m_stroke(strokeWidth) {
    setFixedSize(diameter, diameter);
}

void ProgressRing::setText(const QString& text) {
    m_text = text;
    update();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = std::min(width(), height());
    const double r = d / 2 - 2;
    const QRectF circle(width() / 2.0 - r, height() / 2.0 - r, 2 * r, 2 * r);
    QPen pen(m_background, m_stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(circle);
    pen.setColor(m_color);
    painter.setPen(pen);
    painter.drawArc(circle, 90 * 16, -int(m_progress * 360 * 16));
    if (!m_text.isEmpty()) {
        QFont f = font();
        f.setPixelSize(std::max(10, int(d / 4.2)));
        f.setBold(true);
        painter.setFont(f);
        painter.setPen(m_color);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }
}

} // namespace halvio
