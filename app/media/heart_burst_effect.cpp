/*
 * Runs six animations, one per star, and paints the stars on a transparent layer above the wrapped
 * child. setTrigger notices the change from off to on and calls _triggerBurst, which starts the
 * animations. Their values land in m_values, and starOffset, starScale and starOpacity derive the
 * picture from these when the layer repaints. Each animation runs from 0 to 1 and then back to 0,
 * where a star has scale 0 and is not drawn.
 */
#include "app/media/heart_burst_effect.h"

#include "platform/ui/icons.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace halvio {

namespace {
constexpr qreal kBurstDistance = 50;
constexpr int kBurstStarSize = 16;
// A star is visible up to 50 from the centre and reaches 8 further with half its size, so 58 fits
// within 60.
constexpr int kBurstRoom = 60; // room around the child for the stars

// Paints the stars above the wrapped control; never takes a touch.
class HeartBurstLayer : public QWidget {
public:
    HeartBurstLayer(HeartBurstEffect* effect)
        : QWidget(effect)
        , m_effect(effect) {
        // The layer covers the child, so without this it would take the child's clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        const QPixmap star = Icons::pixmap(QStringLiteral("star"), QColor(0xFF, 0xC1, 0x07),
                                           kBurstStarSize, devicePixelRatioF());
        for (int i = 0; i < HeartBurstEffect::kStars; ++i) {
            const qreal opacity = m_effect->starOpacity(i);
            const qreal scale = m_effect->starScale(i);
            // At rest the scale is 0, and far out the opacity is 0; both cases skip the drawing.
            if (opacity <= 0 || scale <= 0)
                continue;
            p.save();
            p.setOpacity(opacity);
            p.translate(centre + m_effect->starOffset(i));
            p.scale(scale, scale);
            p.drawPixmap(QPointF(-kBurstStarSize / 2.0, -kBurstStarSize / 2.0), star);
            p.restore();
        }
    }

private:
    HeartBurstEffect* m_effect;
};
} // namespace

HeartBurstEffect::HeartBurstEffect(QWidget* child, bool trigger, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_trigger(trigger) {
    setObjectName(QStringLiteral("heart_burst_effect"));
    if (m_child)
        m_child->setParent(this);
    for (int i = 0; i < kStars; ++i) {
        auto* controller = new QVariantAnimation(this);
        // The durations run from 800 to 1300 ms, so the stars drift apart in time.
        controller->setDuration(800 + 100 * i);
        controller->setStartValue(0.0);
        controller->setEndValue(1.0);
        m_values.append(0);
        connect(controller, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& v) {
            m_values[i] = v.toReal();
            m_layer->update();
        });
        // Out to the end, then back to the start.
        connect(controller, &QVariantAnimation::finished, this, [controller] {
            // Only the outward run is followed by another. The way back ends with the direction
            // Backward, which stops the cycle at 0.
            if (controller->direction() == QAbstractAnimation::Forward) {
                controller->setDirection(QAbstractAnimation::Backward);
                controller->start();
            }
        });
        m_heartControllers.append(controller);
    }
    // The valueChanged handlers use m_layer, so it has to exist before a burst can start.
    m_layer = new HeartBurstLayer(this);
    m_layer->raise();
}

QSize HeartBurstEffect::sizeHint() const {
    const QSize child = m_child ? m_child->sizeHint() : QSize();
    return child + QSize(2 * kBurstRoom, 2 * kBurstRoom);
}

void HeartBurstEffect::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_child) {
        // The child keeps its preferred size in the middle; the space around it belongs to the
        // stars.
        const QSize s = m_child->sizeHint();
        m_child->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(),
                             s.height());
    }
    m_layer->setGeometry(rect());
    m_layer->raise();
}

void HeartBurstEffect::setTrigger(bool trigger) {
    const bool was = m_trigger;
    // The new state is stored in both directions. A caller must pass false before true can start
    // another burst, and false does not stop one that is running.
    m_trigger = trigger;
    if (trigger && !was)
        _triggerBurst();
}

void HeartBurstEffect::_triggerBurst() {
    // Each star goes on forwards from where it is.
    for (int i = 0; i < kStars; ++i) {
        QVariantAnimation* controller = m_heartControllers.at(i);
        // Read before start(), which rewinds to 0 and would overwrite the value. Star 0 at 0.25 is
        // put back at 200 of its 800 ms. The manual stop() emits no finished signal, so the
        // turn-back handler stays out of this.
        const qreal from = m_values.at(i);
        controller->stop();
        controller->setDirection(QAbstractAnimation::Forward);
        controller->start();
        controller->setCurrentTime(int(from * controller->duration()));
    }
}

qreal HeartBurstEffect::controllerValue(int i) const {
    return m_values.value(i);
}

QPointF HeartBurstEffect::starOffset(int i) const {
    // At value 0.1 the curve gives 0.271, so the star is 2 * 0.271 * 50 = 27.1 pixels out. Stars
    // stand 60 degrees apart, star 0 to the right.
    const qreal t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_values.value(i));
    const qreal theta = i * 360.0 / kStars * 3.14159 / 180.0;
    return QPointF(2 * std::cos(theta), 2 * std::sin(theta)) * t * kBurstDistance;
}

qreal HeartBurstEffect::starScale(int i) const {
    const qreal v = m_values.value(i);
    // Full size is reached at half the run; at value 0.1 the scale is 0.488.
    return v >= 0.5 ? 1.0 : QEasingCurve(QEasingCurve::OutCubic).valueForProgress(v * 2);
}

qreal HeartBurstEffect::starOpacity(int i) const {
    // The distance is measured in units of 50 pixels: 27.1 pixels out leaves 1 - 0.542 = 0.458. At
    // the far end, 100 pixels, the result would be -1 and is clamped to 0.
    const QPointF offset = starOffset(i) / kBurstDistance;
    return qBound(0.0, 1.0 - std::hypot(offset.x(), offset.y()), 1.0);
}

bool HeartBurstEffect::isBursting() const {
    // The way back counts as well, and so do the stretches in which the stars are too far out to
    // be seen.
    for (const auto* controller : m_heartControllers)
        if (controller->state() == QAbstractAnimation::Running)
            return true;
    return false;
}

} // namespace halvio
