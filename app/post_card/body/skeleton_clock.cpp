/*
 * Keeps the set of visible skeletons and asks them to repaint about 30 times a second, while the
 * sweep position comes from elapsed time rather than from counting ticks.
 */
#include "app/post_card/body/skeleton_clock.h"

#include <QElapsedTimer>
#include <QWidget>

namespace halvio {

namespace {

constexpr int kSweepMs = 1500;

QElapsedTimer& skeletonEpoch() {
    static QElapsedTimer epoch = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return epoch;
}

} // namespace

SkeletonClock& SkeletonClock::instance() {
    static SkeletonClock clock;
    return clock;
}

SkeletonClock::SkeletonClock() {
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, &SkeletonClock::tick);
}

// At 2250 ms the remainder is 750, giving 0.5; the value wraps before reaching 1.
qreal SkeletonClock::phase() {
    return qreal(skeletonEpoch().elapsed() % kSweepMs) / kSweepMs;
}

void SkeletonClock::attach(QWidget* skeleton) {
    m_shown.insert(skeleton);
    if (!m_timer.isActive())
        m_timer.start();
}

// Detaching an unknown widget is harmless, so hiding and then destroying one works.
void SkeletonClock::detach(QWidget* skeleton) {
    m_shown.remove(skeleton);
    if (m_shown.isEmpty())
        m_timer.stop();
}

void SkeletonClock::tick() {
    for (QWidget* w : std::as_const(m_shown))
        w->update();
}

} // namespace halvio
