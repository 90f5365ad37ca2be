/*
 * Lets the user pick a start and an end value on one track. Mouse positions pass through
 * valueAt(), left and right keys add or subtract step(), and both go on through moveThumb() to
 * setValues(), the one place that snaps, clamps, stores and emits valuesChanged. Painting goes the
 * other way, from values to pixels through xOf(). Thumb 0 is the start and thumb 1 the end.
 */
#include "platform/ui/range_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace halvio {

namespace {
constexpr int kTrackMargin = 14;
constexpr int kThumb = 9;
} // namespace

RangeSlider::RangeSlider(QWidget* parent)
    : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(48);
}

void RangeSlider::setRange(double minimum, double maximum, int divisions) {
    m_min = minimum;
    m_max = std::max(maximum, minimum);
    m_divisions = std::max(divisions, 1);
    setValues(m_start, m_end);
}

void RangeSlider::setValues(double start, double end) {
    const double s = std::clamp(snapped(start), m_min, m_max);
    // The settled start is the lower bound, so start <= end holds even for swapped input: 70, 30
    // becomes 70, 70.
    const double e = std::clamp(snapped(end), s, m_max);
    if (s == m_start && e == m_end)
        return;
    m_start = s;
    m_end = e;
    update();
    Q_EMIT valuesChanged(m_start, m_end);
}

double RangeSlider::step() const {
    return (m_max - m_min) / m_divisions;
}

double RangeSlider::snapped(double value) const {
    const double s = step();
    // An empty range has a step of 0; returning here avoids dividing by it.
    if (s <= 0)
        return m_min;
    // Steps count from m_min: with 0 to 100 in 8 divisions, 30 is 2.4 steps of 12.5 and becomes
    // 25.
    return m_min + std::round((value - m_min) / s) * s;
}

QSize RangeSlider::sizeHint() const {
    return {240, 48};
}

int RangeSlider::xOf(double value) const {
    const int span = width() - 2 * kTrackMargin;
    const double f = m_max > m_min ? (value - m_min) / (m_max - m_min) : 0;
    // Right to left: the start of the range stands at the right.
    const int offset = int(std::lround(f * span));
    // At width 240 the span is 212, so 25 of 0 to 100 has offset 53: x is 67, or 173 right to
    // left.
    return layoutDirection() == Qt::RightToLeft ? width() - kTrackMargin - offset
                                                : kTrackMargin + offset;
}

double RangeSlider::valueAt(int x) const {
    const int span = std::max(width() - 2 * kTrackMargin, 1);
    double f = double(x - kTrackMargin) / span;
    if (layoutDirection() == Qt::RightToLeft)
        f = 1.0 - f;
    return m_min + std::clamp(f, 0.0, 1.0) * (m_max - m_min);
}

// Stops the moved thumb at the other one. The raw value would make setValues() push the end along:
// with 20 and 60, dragging the start to 80 gives 60, 60 instead of 80, 80.
void RangeSlider::moveThumb(int thumb, double value) {
    if (thumb == 0)
        setValues(std::min(value, m_end), m_end);
    else
        setValues(m_start, std::max(value, m_start));
}

void RangeSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track sits 6 below the middle to leave room above for the dragged thumb's label.
    const int y = height() / 2 + 6;
    const QColor track = palette().color(QPalette::Mid);
    const QColor active = palette().color(QPalette::Highlight);
    p.setPen(QPen(track, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(kTrackMargin, y, width() - kTrackMargin, y);
    p.setPen(QPen(active, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(xOf(m_start), y, xOf(m_end), y);
    p.setPen(Qt::NoPen);
    for (int thumb = 0; thumb < 2; ++thumb) {
        const double value = thumb == 0 ? m_start : m_end;
        const int x = xOf(value);
        p.setBrush(active);
        p.drawEllipse(QPoint(x, y), kThumb, kThumb);
        if (hasFocus() && thumb == m_focusThumb) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(active, 1));
            p.drawEllipse(QPoint(x, y), kThumb + 3, kThumb + 3);
            p.setPen(Qt::NoPen);
        }
        if (m_dragging == thumb && m_labelFor) {
            p.setPen(palette().color(QPalette::WindowText));
            const QString label = m_labelFor(value);
            const QRect box(x - 60, 0, 120, y - kThumb - 2);
            p.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, label);
            p.setPen(Qt::NoPen);
        }
    }
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
    const int x = int(event->position().x());
    const int toStart = std::abs(x - xOf(m_start));
    const int toEnd = std::abs(x - xOf(m_end));
    // When both thumbs stand at one spot the distances tie and the side pressed decides: below the
    // shared value takes the start, otherwise the end.
    m_dragging = toStart < toEnd || (toStart == toEnd && valueAt(x) < m_start) ? 0 : 1;
    m_focusThumb = m_dragging;
    moveThumb(m_dragging, valueAt(x));
    update();
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging >= 0)
        moveThumb(m_dragging, valueAt(int(event->position().x())));
}

void RangeSlider::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = -1;
    update();
}

void RangeSlider::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_focusThumb = 1 - m_focusThumb;
        update();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Right to left, the left arrow raises the value, matching the mirrored track.
        const bool up = (event->key() == Qt::Key_Right) != rtl;
        const double value = m_focusThumb == 0 ? m_start : m_end;
        moveThumb(m_focusThumb, value + (up ? step() : -step()));
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace halvio
