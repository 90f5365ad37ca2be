/*
 * Paints one palette tile and signals a tap on it. The tile does not select itself; setSelected()
 * is called from outside and repaints only on a real change, so resetting a whole palette stays
 * cheap.
 */
#include "app/composer/color_swatch.h"

#include "platform/ui/icons.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace halvio {

ColorSwatch::ColorSwatch(QList<QColor> colors, QSize size, bool round, int ring, QWidget* parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
    , m_size(size)
    , m_round(round)
    , m_ring(ring) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QBrush brush;
    // Only the first two colours are used, running from the top left to the bottom right corner;
    // an empty list leaves the tile unfilled.
    if (m_colors.size() >= 2) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, m_colors.at(0));
        g.setColorAt(1, m_colors.at(1));
        brush = QBrush(g);
    } else if (!m_colors.isEmpty()) {
        brush = QBrush(m_colors.first());
    }
    p.setPen(QPen(QColor(0, 0, 0, 30), 1));
    p.setBrush(brush);
    if (m_round)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, 8, 8);
    if (!m_selected)
        return;
    p.setPen(QPen(Qt::white, m_ring));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the ring moves inward by half its width, 1.5 px for a ring
    // of 3, to stay within the tile.
    const QRectF ring = r.adjusted(m_ring / 2.0, m_ring / 2.0, -m_ring / 2.0, -m_ring / 2.0);
    if (m_round)
        p.drawEllipse(ring);
    else
        p.drawRoundedRect(ring, 8, 8);
    const int glyph = qMin(width(), height()) / 2;
    p.drawPixmap(QRect((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph),
                 Icons::pixmap(u"check"_s, Qt::white, glyph));
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the tile cancels the tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

} // namespace halvio
