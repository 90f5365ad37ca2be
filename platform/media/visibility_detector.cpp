/*
 * Measures how much of a widget is left after clipping by its ancestors and signals when that
 * share changes. An event filter on the target and its ancestors up to the window turns show,
 * move, resize and reparent events into one queued check, while hiding the target itself is
 * measured at once. The check compares the new fraction with the stored one and stays silent if
 * they match.
 */
#include "platform/media/visibility_detector.h"

#include <QEvent>
#include <QMetaObject>

namespace halvio::media {

VisibilityDetector::VisibilityDetector(QWidget* target)
    : QObject(target)
    , m_target(target) {
    watchChain();
    if (target->isVisible())
        checkSoon();
}

qreal VisibilityDetector::fractionOf(const QWidget* widget) {
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return 0;
    // Clip the widget's rectangle by every ancestor's, up to the window.
    QRect visible = widget->rect();
    // `offset` grows into the widget's position inside `parent`, so shifting the parent's
    // rectangle by its negative gives widget coordinates. A 100x100 widget at (0, -40) in a
    // 100x100 viewport keeps rows 40 to 99, which is 0.6.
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
    // qFuzzyCompare is relative and useless against 0, a common value here, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(fraction + 1, m_fraction + 1))
        return;
    m_fraction = fraction;
    Q_EMIT visibilityChanged(fraction);
}

void VisibilityDetector::watchChain() {
    for (const QPointer<QWidget>& w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    for (QWidget* w = m_target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

void VisibilityDetector::checkSoon() {
    if (m_checkPending)
        return;
    // A burst of events shares one queued check. The flag falls before check() runs, so a slot
    // that moves widgets can queue the next one.
    m_checkPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkPending = false;
            check();
        },
        Qt::QueuedConnection);
}

bool VisibilityDetector::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Hide:
        // At once: a player behind it stops before anything else runs.
        if (watched == m_target)
            check();
        else
            checkSoon();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        checkSoon();
        break;
    case QEvent::ParentChange:
        // The old ancestors are dropped and the new ones filtered before the check is queued.
        watchChain();
        checkSoon();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvio::media
