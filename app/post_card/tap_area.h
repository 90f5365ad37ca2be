#pragma once

#include <QWidget>

namespace halvio {

// A plain container that reports a tap (press and release inside it) and a long press; the
// card's rows use it for the parts that open something.
class TapArea : public QWidget {
    Q_OBJECT

public:
    explicit TapArea(QWidget* parent = nullptr);

    // Long presses are reported after this many milliseconds (0: never).
    void setLongPressMs(int ms) { m_longPressMs = ms; }

Q_SIGNALS:
    void tapped();
    // Where the long press started, in global coordinates.
    void longPressed(QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_longPressMs = 0;
    int m_timer = 0;
    bool m_longFired = false;
    QPoint m_pressGlobal;
};

} // namespace halvio
