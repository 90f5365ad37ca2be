/*
 * Draws rounded placeholder boxes with a moving gradient. While the widget is shown, a timer asks
 * for repaints; the band's position comes from a static clock in phase() and not from counted
 * frames, so late frames don't slow the sweep. paintEvent() goes through the static paintBoxes(),
 * which other widgets can call with their own painter, but they have to schedule their own
 * repaints.
 */
#include "platform/ui/shimmer.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace halvio {

namespace {
const int kPeriodMs = 1400;
const int kFrameMs = 33;
} // namespace

Shimmer::Shimmer(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shimmer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void Shimmer::setBoxes(const QList<Box>& boxes) {
    m_boxes = boxes;
    update();
}

void Shimmer::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void Shimmer::setCircle(bool circle) {
    m_circle = circle;
    update();
}

qreal Shimmer::phase() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Wraps every period: 3500 ms elapsed leaves 700 of 1400, so 0.5; 1 is never reached.
    return qreal(clock.elapsed() % kPeriodMs) / kPeriodMs;
}

void Shimmer::paintBoxes(QPainter& painter, const QList<Box>& boxes, const QRectF& area,
                         const QPalette& palette) {
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    const QColor base = dark ? QColor(0x3A, 0x3B, 0x3C) : QColor(0xE4, 0xE6, 0xEA);
    const QColor light = dark ? QColor(0x4E, 0x50, 0x52) : QColor(0xF5, 0xF5, 0xF5);
    // The band travels from one side beyond the area to the other, so it enters and leaves.
    const qreal band = qMax<qreal>(area.width() * 0.4, 40);
    // For an area 200 wide, band is 80 and the centre x runs from left - 80 to left + 280. The
    // gradient reaches 40 either side, so both ends of the sweep lie outside the area and the wrap
    // doesn't show.
    const qreal x = area.left() - band + phase() * (area.width() + 2 * band);
    QLinearGradient g(QPointF(x - band / 2, 0), QPointF(x + band / 2, 0));
    g.setColorAt(0, base);
    g.setColorAt(0.5, light);
    g.setColorAt(1, base);
    g.setSpread(QGradient::PadSpread);
    QPainterPath path;
    for (const Box& b : boxes)
        path.addRoundedRect(b.rect, b.radius, b.radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, g);
    painter.restore();
}

void Shimmer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QList<Box> boxes = m_boxes;
    if (boxes.isEmpty()) {
        // Half the shorter side: 40 by 40 gives a circle, 100 by 40 a pill.
        const qreal r = m_circle ? qMin(width(), height()) / 2.0 : m_radius;
        boxes.append({QRectF(rect()), r});
    }
    paintBoxes(p, boxes, QRectF(rect()), palette());
}

void Shimmer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void Shimmer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace halvio
