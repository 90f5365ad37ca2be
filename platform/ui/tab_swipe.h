#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTabBar;
class QWidget;

namespace halvio {

// Swiping a tabbed page's content sideways changes its tab, as on a touch screen. On the
// desktop a swipe is a sideways scroll of the touchpad (a wheel event that moves more across
// than down). One swipe moves one tab, whatever its length; the tab that follows in reading
// order lies at the right of a left-to-right page and at the left of a right-to-left one.
class TabSwipe : public QObject {
    Q_OBJECT
public:
    // Watches `content` (and every child it gets) and moves `tabs`; lives as long as `content`.
    static TabSwipe* attach(QWidget* content, QTabBar* tabs);

    // The sideways distance of one swipe, in eighths of a degree as wheel events give it.
    static constexpr int kThreshold = 120;
    // A pause this long (ms) ends a swipe, for devices that send no scroll phases.
    static constexpr int kPauseMs = 350;

    // Takes one sideways step of `dx` (positive: the content moves to the right) from a page
    // laid out in `direction`; true when it changed the tab.
    bool step(int dx, Qt::LayoutDirection direction);
    // The gesture ended: the next movement starts a new swipe.
    void end();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TabSwipe(QWidget* content, QTabBar* tabs);
    void watch(QObject* object);

    QWidget* m_content;
    QTabBar* m_tabs;
    int m_travel = 0;
    bool m_used = false;
    QElapsedTimer m_last;
};

} // namespace halvio
