/*
 * Fades a spinner box in and out over a video. The player's buffering signal and the offline
 * notifier both lead to _update, which works out whether the box should show and starts the fade
 * only when that changes. The widget itself is not hidden: at opacity 0 paintEvent simply draws
 * nothing.
 */
#include "app/media/video_buffer_overlay.h"

#include "platform/media/video_player.h"
#include "platform/ui/icons.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace halvio {

VideoBufferOverlay::VideoBufferOverlay(media::VideoPlayer* videoController, int size,
                                       Notifier<bool>* offline, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_offline(offline)
    , m_fade(new QVariantAnimation(this))
    , m_spin(new QTimer(this)) {
    setObjectName(QStringLiteral("video_buffer_overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fade->setDuration(260);
    m_fade->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toReal();
        update();
    });
    // 12 degrees every 33 ms makes a full turn in 30 ticks, about one second.
    m_spin->setInterval(33);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
    if (m_offline)
        m_offline->listen(this, [this](bool) { _update(); });
    setController(videoController);
    // Checks once more from the event loop, after the creating code has returned; with nothing
    // changed it does nothing.
    QTimer::singleShot(0, this, &VideoBufferOverlay::_update);
}

void VideoBufferOverlay::setController(media::VideoPlayer* videoController) {
    // Drops the previous player's signal first, or its buffering would go on triggering updates
    // here.
    disconnect(m_connection);
    m_controller = videoController;
    if (videoController)
        m_connection = connect(videoController, &media::VideoPlayer::bufferingChanged, this,
                               [this](bool) { _update(); });
    _update();
}

bool VideoBufferOverlay::showsOffline() const {
    return m_offline && m_offline->value();
}

void VideoBufferOverlay::_update() {
    const bool visible = (m_controller && m_controller->isBuffering()) || showsOffline();
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_fade->stop();
    // Starts from the opacity reached so far, so a change in mid-fade turns round without a jump.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(visible ? 1.0 : 0.0);
    m_fade->start();
    if (visible)
        m_spin->start();
    else
        QTimer::singleShot(260, m_spin, [this] {
            // The spinner keeps turning through the 260 ms fade-out. The box may have been shown
            // again in that time, so the state is checked before stopping.
            if (!m_visible)
                m_spin->stop();
        });
}

void VideoBufferOverlay::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const qreal s = m_size;
    // All measures scale with the size: at 100 the corner radius is 18, the ring 56 and the
    // offline icon 35.
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(box.translated(0, 4).adjusted(-3, -3, 3, 3), 0.18 * s + 3, 0.18 * s + 3);
    p.setBrush(QColor(0, 0, 0, 107));
    p.drawRoundedRect(box, 0.18 * s, 0.18 * s);
    const qreal spinner = 0.56 * s;
    const QRectF ring(box.center().x() - spinner / 2, box.center().y() - spinner / 2, spinner,
                      spinner);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 61), 3.8));
    p.drawEllipse(ring);
    p.setPen(QPen(Qt::white, 3.8, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, counter-clockwise; the minus sign makes the 100
    // degree arc turn clockwise.
    p.drawArc(ring, -m_angle * 16, 100 * 16);
    if (showsOffline()) {
        const int icon = int(0.35 * s);
        p.drawPixmap(QPointF(box.center().x() - icon / 2.0, box.center().y() - icon / 2.0),
                     Icons::pixmap(QStringLiteral("wifi_off"), QColor(255, 255, 255, 178), icon,
                                   devicePixelRatioF()));
    }
}

} // namespace halvio
