/*
 * Turns sideways wheel movement over a page into steps through its tabs. An event filter sits on
 * the content and its descendant widgets, lets vertical and Shift scrolling pass, and hands the
 * rest to step(), which adds up distance until one swipe is complete. After that m_used blocks
 * more steps until end() runs, on a scroll phase or after a pause.
 */
#include "platform/ui/tab_swipe.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

namespace halvio {

TabSwipe::TabSwipe(QWidget* content, QTabBar* tabs)
    : QObject(content)
    , m_content(content)
    , m_tabs(tabs) {
    watch(content);
}

TabSwipe* TabSwipe::attach(QWidget* content, QTabBar* tabs) {
    return new TabSwipe(content, tabs);
}

void TabSwipe::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType())
            watch(child);
    }
}

bool TabSwipe::step(int dx, Qt::LayoutDirection direction) {
    if (m_last.isValid() && m_last.elapsed() > kPauseMs)
        end();
    m_last.start();
    if (m_used || !m_tabs)
        return false;
    m_travel += dx;
    // Deltas of -50, -50 and -30 add up to -130 and count on the third step.
    if (std::abs(m_travel) < kThreshold)
        return false;
    // Content pulled to the left brings in what lies at the right.
    const bool towardsRight = m_travel < 0;
    const bool forward = (direction == Qt::RightToLeft) ? !towardsRight : towardsRight;
    const int next = m_tabs->currentIndex() + (forward ? 1 : -1);
    m_travel = 0;
    m_used = true;
    // The swipe is already spent here, so one past the last tab or onto a disabled tab does
    // nothing more.
    if (next < 0 || next >= m_tabs->count() || !m_tabs->isTabEnabled(next))
        return false;
    m_tabs->setCurrentIndex(next);
    return true;
}

void TabSwipe::end() {
    m_travel = 0;
    m_used = false;
}

bool TabSwipe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // The child may still be under construction; isWidgetType() already holds, a cast to its
        // class may not.
        if (child->isWidgetType())
            watch(child);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->phase() == Qt::ScrollBegin || wheel->phase() == Qt::ScrollEnd) {
        end();
        return false;
    }
    const QPoint delta = wheel->angleDelta();
    // Mostly downwards: the content's own scrolling; a Shift+wheel is a sideways scroll of it.
    if (std::abs(delta.x()) <= std::abs(delta.y()) || wheel->modifiers() & Qt::ShiftModifier)
        return false;
    // A view that scrolls sideways itself keeps the movement.
    for (QObject* at = watched; at && at != m_content; at = at->parent()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(at);
            area && area->horizontalScrollBar()->maximum() > 0)
            return false;
    }
    step(wheel->inverted() ? -delta.x() : delta.x(), m_content->layoutDirection());
    // Consumed even when no tab changes, so the watched widget does not also react.
    return true;
}

} // namespace halvio
