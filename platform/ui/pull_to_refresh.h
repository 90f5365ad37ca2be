#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractScrollArea;

namespace halvio {

// Pull-to-refresh for a desktop list: pulling past the top (the wheel turned further up, or a
// drag down, while the list is at its start) runs the action once per pull.
class PullToRefresh : public QObject {
    Q_OBJECT

public:
    static constexpr int kWheelThreshold = 240; // two notches
    static constexpr int kDragThreshold = 80;

    // `atTop` tells whether the list shows its start.
    PullToRefresh(QAbstractScrollArea* list, std::function<bool()> atTop,
                  std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_atTop;
    std::function<void()> m_action;
    int m_wheel = 0;
    bool m_dragging = false;
    bool m_fired = false;
    QPoint m_dragStart;
};

} // namespace halvio
