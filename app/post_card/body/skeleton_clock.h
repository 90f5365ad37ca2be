#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

class QWidget;

namespace halvio {

// The one timer behind every post skeleton: it runs while at least one skeleton is shown and
// repaints the shown ones together, so a list of fifty placeholders costs one timer.
class SkeletonClock : public QObject {
    Q_OBJECT
public:
    // Process-wide: one repaint clock for the window, no user's state.
    static SkeletonClock& instance();

    void attach(QWidget* skeleton);
    void detach(QWidget* skeleton);
    bool isRunning() const { return m_timer.isActive(); }
    int attachedCount() const { return int(m_shown.size()); }
    // 0..1 position of the sweep.
    static qreal phase();

private:
    SkeletonClock();
    void tick();

    QTimer m_timer;
    QSet<QWidget*> m_shown;
};

} // namespace halvio
