/*
 * Loads one picture, paints it fitted to the widget under a zoom matrix, and turns input into
 * changes of that matrix or into signals. Wheel and pinch both go through zoomAbout, which holds
 * the scale range and hands the new matrix to setZoom. The mouse handlers share the press
 * position, the last position and a dragging flag, by which they tell a click, a pan and a swipe
 * apart.
 */
#include "platform/media/zoom_image_view.h"

#include "platform/ui/icons.h"
#include "platform/ui/image_loader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace halvio::media {

ZoomImageView::ZoomImageView(const QUrl& url, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_tapTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("zoom_image_view"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_tapTimer->setSingleShot(true);
    // tapped waits as long as the platform allows for a second click.
    m_tapTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_tapTimer, &QTimer::timeout, this, &ZoomImageView::tapped);
    ImageLoader::instance().load(url, this, [this](const QImage& image, const QString&) {
        m_image = image;
        // A null image is how a failed load shows; the state then selects the broken-image icon in
        // paintEvent.
        m_state = image.isNull() ? State::Error : State::Ready;
        update();
        Q_EMIT stateChanged(m_state);
    });
}

void ZoomImageView::setFit(Fit fit) {
    m_fit = fit;
    update();
}

// The range binds later zoomAbout calls. The current matrix stays as it is, and setZoom does not
// clamp.
void ZoomImageView::setScaleRange(qreal minimum, qreal maximum) {
    m_minScale = minimum;
    m_maxScale = maximum;
}

void ZoomImageView::setZoom(const QTransform& zoom) {
    m_zoom = zoom;
    update();
    Q_EMIT zoomChanged();
}

qreal ZoomImageView::zoomScale() const {
    // The length of each matrix row, so a rotation does not change the scale: 2x turned by 90
    // degrees has m11 = 0 and m12 = 2, still 2.
    const qreal sx = std::hypot(m_zoom.m11(), m_zoom.m12());
    const qreal sy = std::hypot(m_zoom.m21(), m_zoom.m22());
    return qMax(sx, sy);
}

void ZoomImageView::zoomAbout(qreal factor, const QPointF& point) {
    const qreal current = zoomScale();
    const qreal target = qBound(m_minScale, current * factor, m_maxScale);
    // Guards the division below, and at a limit returns without a repaint or a zoomChanged.
    if (current <= 0 || qFuzzyCompare(target, current))
        return;
    // The factor left after clamping: at scale 3 with a maximum of 4, a factor of 2 shrinks to
    // 4/3.
    const qreal f = target / current;
    // Scale about `point`: the pixel under it stays put.
    QTransform step;
    // Each QTransform call acts before the earlier ones, so a point is first moved to the origin,
    // then scaled, then moved back.
    step.translate(point.x(), point.y());
    step.scale(f, f);
    step.translate(-point.x(), -point.y());
    // Multiplied on the right, the step applies after the existing zoom, in widget coordinates,
    // which is where `point` lies.
    setZoom(m_zoom * step);
}

QRectF ZoomImageView::fittedRect() const {
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    QSizeF size = m_image.size();
    // A 400x200 picture in a 200x200 widget becomes 200x100 at y = 50 with Contain, and 400x200 at
    // x = -100 with Cover.
    size.scale(QSizeF(this->size()),
               m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
            size.height()};
}

void ZoomImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_state == State::Error) {
        const int side = 32;
        p.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2),
                     Icons::pixmap(QStringLiteral("broken_image"), QColor(0x9E, 0x9E, 0x9E), side,
                                   devicePixelRatioF()));
        return;
    }
    if (m_image.isNull())
        return;
    // Set before the transform, so the clip stays the widget's own rectangle; set after it, it
    // would grow and move with the zoom.
    p.setClipRect(rect());
    p.setTransform(m_zoom);
    p.drawImage(fittedRect(), m_image);
}

void ZoomImageView::wheelEvent(QWheelEvent* event) {
    // A common wheel notch is 120 units, and finer devices send fractions. Two notches zoom by
    // 1.15² = 1.3225.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    zoomAbout(std::pow(1.15, steps), event->position());
    event->accept();
}

bool ZoomImageView::event(QEvent* event) {
    // QWidget has no handler of its own for native gestures, so the pinch is picked out here. Its
    // value is an increment: 0.05 zooms by 1.05.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAbout(1.0 + gesture->value(), mapFromGlobal(gesture->globalPosition()));
            return true;
        }
    }
    return QWidget::event(event);
}

void ZoomImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPos = m_lastPos = event->position();
    m_dragging = false;
}

void ZoomImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    // Once past the threshold it stays a drag until release, even if the pointer returns to where
    // it was pressed.
    if ((event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging && zoomScale() > 1.001) {
        const QPointF delta = event->position() - m_lastPos;
        // Translated after the zoom, so the picture follows the pointer pixel for pixel at any
        // scale.
        m_zoom = m_zoom * QTransform::fromTranslate(delta.x(), delta.y());
        update();
        Q_EMIT zoomChanged();
    }
    // Updated below the drag threshold too, so the first pan step covers the latest move and the
    // picture does not jump.
    m_lastPos = event->position();
}

void ZoomImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Measured again at release, in case the pointer travelled without a move event that set the
    // flag.
    const bool moved = m_dragging || (event->position() - m_pressPos).manhattanLength() >=
                                         QApplication::startDragDistance();
    m_dragging = false;
    if (!moved && !m_tapTimer->isActive())
        m_tapTimer->start();
    // An unzoomed picture hands a sideways drag to its pager.
    const qreal dx = event->position().x() - m_pressPos.x();
    // Only the horizontal distance counts: a widget 500 pixels wide needs more than 100. The 1.001
    // leaves room for rounding in the matrix.
    if (moved && zoomScale() <= 1.001 && std::abs(dx) > width() / 5.0)
        Q_EMIT swiped(dx);
}

void ZoomImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    m_tapTimer->stop();
    Q_EMIT doubleTapped();
}

} // namespace halvio::media
