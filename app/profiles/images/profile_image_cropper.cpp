/*
 * Draws the picture under the veil and turns drags, wheel steps, pinches and slider moves into one
 * offset and scale. Each input writes a raw value and calls the subclass's _emit(), which clamps
 * it and hands it back through setClamped(). The offset is kept in units of the crop size, so it
 * survives a change of that size, while gestures are computed in pixels. The first _emit() waits
 * for the event loop because the function is pure virtual and the subclass is not yet built in
 * this constructor.
 */
#include "app/profiles/images/profile_image_cropper.h"

#include "app/profiles/images/profile_image_crop_overlay.h"
#include "app/profiles/images/profile_image_zoom_slider.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace halvio {

ProfileImageCropper::ProfileImageCropper(QImage image, QSizeF cropSize,
                                         ProfileImageCropOverlay* overlay, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_cropSize(cropSize)
    , m_overlay(overlay)
    , m_slider(new ProfileImageZoomSlider(this)) {
    m_overlay->setParent(this);
    // Keeps the veil below the slider, which has to stay visible and reachable.
    m_overlay->lower();
    m_slider->raise();
    setMinimumSize(200, 200);
    setCursor(Qt::OpenHandCursor);
    grabGesture(Qt::PinchGesture);
    // The slider changes only the scale; the offset is kept, so the picture zooms about its own
    // centre until clamping moves it.
    connect(m_slider, &ProfileImageZoomSlider::valueChanged, this, [this](double value) {
        m_scale = value;
        _emit();
    });
    // The host hears the first transform right after the cropper is first shown.
    QTimer::singleShot(0, this, [this] { _emit(); });
}

ProfileImageCropper::~ProfileImageCropper() = default;

// Meant for values already clamped: nothing is checked here. The slider follows, so that a wheel
// or pinch zoom shows on it too.
void ProfileImageCropper::setClamped(QPointF offset, double scale) {
    m_offset = offset;
    m_scale = scale;
    m_slider->setValue(scale);
    ++m_reports;
    update();
}

void ProfileImageCropper::changeCropSize(QSizeF size) {
    if (size == m_cropSize)
        return;
    m_cropSize = size;
    // The offset and scale that fitted the old crop may leave part of the new one uncovered, so
    // they are clamped again.
    _emit();
}

double ProfileImageCropper::baseScale() const {
    // The larger ratio makes the picture cover the crop on both axes: 4000 x 3000 in a 300 x 300
    // crop gives max(0.075, 0.1) = 0.1, drawn as 400 x 300. The lower bound of 1 avoids dividing
    // by zero for a null image.
    return std::max(m_cropSize.width() / std::max(1, m_image.width()),
                    m_cropSize.height() / std::max(1, m_image.height()));
}

QPointF ProfileImageCropper::focalPointInCrop(QPointF position) const {
    return position - QRectF(rect()).center();
}

void ProfileImageCropper::beginGesture(QPointF position) {
    m_gesture.start(m_scale,
                    QPointF(m_offset.x() * m_cropSize.width(), m_offset.y() * m_cropSize.height()),
                    focalPointInCrop(position));
}

// Works from the start stored by beginGesture(), which must have run first, and not from the
// previous update. With a crop 300 wide, a drag of 30 pixels to the right adds 0.1 to the offset's
// x.
void ProfileImageCropper::updateGesture(double factor, QPointF position) {
    const auto next = m_gesture.update(factor, focalPointInCrop(position));
    m_scale = next.scale;
    m_offset = QPointF(next.offset.x() / m_cropSize.width(), next.offset.y() / m_cropSize.height());
    _emit();
}

void ProfileImageCropper::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        beginGesture(event->position());
}

void ProfileImageCropper::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        updateGesture(1.0, event->position());
}

void ProfileImageCropper::wheelEvent(QWheelEvent* event) {
    // One notch zooms by 10 % about the pointer.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    beginGesture(event->position());
    // Beginning and updating at the same position leaves no drag, only zoom. Two notches up give
    // 1.1 squared, a factor of 1.21; one notch down gives about 0.91.
    updateGesture(std::pow(1.1, steps), event->position());
    event->accept();
}

bool ProfileImageCropper::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            const QPointF centre = mapFromGlobal(pinch->centerPoint());
            if (pinch->state() == Qt::GestureStarted)
                beginGesture(centre);
            else
                updateGesture(pinch->totalScaleFactor(), centre);
            return true;
        }
    }
    return QWidget::event(event);
}

void ProfileImageCropper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    const int height = m_slider->sizeHint().height();
    m_slider->setGeometry(16, this->height() - height - 12, width() - 32, height);
}

void ProfileImageCropper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moved before scaling, so the offset counts in widget pixels and is not magnified by the
    // zoom.
    painter.translate(centre.x() + m_offset.x() * m_cropSize.width(),
                      centre.y() + m_offset.y() * m_cropSize.height());
    const double factor = baseScale() * m_scale;
    painter.scale(factor, factor);
    painter.drawImage(QPointF(-m_image.width() / 2.0, -m_image.height() / 2.0), m_image);
}

} // namespace halvio
