/*
 * Paints placeholder boxes supplied by a subclass, with one light band running through all the
 * filled ones. Showing and hiding the widget attaches it to and detaches it from the shared clock,
 * whose phase places the band at each repaint.
 */
#include "app/post_card/body/skeleton_widget.h"

#include "app/core/app_theme.h"
#include "app/post_card/body/skeleton_clock.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace halvio {

SkeletonWidget::SkeletonWidget(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

SkeletonWidget::~SkeletonWidget() {
    // The clock holds raw pointers, so this one must be gone before the widget is.
    SkeletonClock::instance().detach(this);
}

QSize SkeletonWidget::sizeHint() const {
    return {400, contentHeight()};
}

QColor SkeletonWidget::baseColor() const {
    return QColor(0xE0, 0xE0, 0xE0);
}

QColor SkeletonWidget::highlightColor() const {
    return QColor(0xF5, 0xF5, 0xF5);
}

void SkeletonWidget::paintMarks(QPainter&, int) const {}

void SkeletonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), AppTheme::getSurfaceColor(this));

    QPainterPath blocks;
    QList<Box> outlines;
    for (const Box& box : layoutBoxes(width())) {
        if (box.outline)
            outlines.append(box);
        else
            blocks.addRoundedRect(box.rect, box.radius, box.radius);
    }
    painter.setPen(QPen(baseColor(), 1));
    // The half pixel inset keeps the one pixel stroke inside the box.
    for (const Box& box : outlines)
        painter.drawRoundedRect(box.rect.adjusted(0.5, 0.5, -0.5, -0.5), box.radius, box.radius);
    painter.setPen(Qt::NoPen);
    // A light band sweeps from one side to the other across the whole card.
    const qreal w = width();
    // The centre travels from -0.5w to 1.5w and the band reaches 0.3w to either side. At width 400
    // it covers -320 to -80 at the start and 480 to 720 at the end, so it is out of sight when the
    // phase wraps and no jump shows.
    const qreal centre = -w * 0.5 + SkeletonClock::phase() * w * 2;
    QLinearGradient band(centre - w * 0.3, 0, centre + w * 0.3, 0);
    band.setColorAt(0, baseColor());
    band.setColorAt(0.5, highlightColor());
    band.setColorAt(1, baseColor());
    // Filling one combined path with one gradient keeps the band aligned across separate boxes.
    painter.fillPath(blocks, band);
    paintMarks(painter, width());
}

void SkeletonWidget::showEvent(QShowEvent* event) {
    SkeletonClock::instance().attach(this);
    QWidget::showEvent(event);
}

void SkeletonWidget::hideEvent(QHideEvent* event) {
    SkeletonClock::instance().detach(this);
    QWidget::hideEvent(event);
}

} // namespace halvio
