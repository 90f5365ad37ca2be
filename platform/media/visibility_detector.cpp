#include "platform/media/visibility_detector.h"

#include <QEvent>

namespace halvio::media {

VisibilityDetector::VisibilityDetector(QWidget* target, int intervalMs)
    : QObject(target)
    , m_target(target) {
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &VisibilityDetector::check);
    target->installEventFilter(this);
    if (target->isVisible())
        m_timer.start();
}

qreal VisibilityDetector::fractionOf(const QWidget* widget) {
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return 0;
    // Clip the widget's rectangle by every ancestor's, up to the window.
    QRect visible = widget->rect();
    const QWidget* child = widget;
    QPoint offset;
    for (const QWidget* parent = widget->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        offset += child->pos();
        visible &= parent->rect().translated(-offset);
    }
    if (visible.isEmpty())
        return 0;
    return qreal(visible.width()) * visible.height() / (qreal(widget->width()) * widget->height());
}

void VisibilityDetector::check() {
    const qreal fraction = fractionOf(m_target);
    if (qFuzzyCompare(fraction + 1, m_fraction + 1))
        return;
    m_fraction = fraction;
    Q_EMIT visibilityChanged(fraction);
}

bool VisibilityDetector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        if (event->type() == QEvent::Show) {
            m_timer.start();
            // After the layout has placed it: a widget just added to a shown list sits at the
            // top until then and would count as visible.
            QTimer::singleShot(0, this, &VisibilityDetector::check);
        } else if (event->type() == QEvent::Hide) {
            m_timer.stop();
            check();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvio::media
