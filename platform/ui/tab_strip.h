#pragma once

#include "platform/ui/sideways_strip.h"

class QTabBar;

namespace halvio {

// A tab bar whose tabs always show whole: where they do not fit, the strip scrolls sideways (by
// the wheel, and to bring the chosen tab into view) instead of cutting the last tabs or laying
// the bar's own arrows over them. An expanding bar still shares a wide strip's width. Follows
// the bar's font, so a larger text size widens the strip rather than cutting it.
class TabStrip : public SidewaysStrip {
    Q_OBJECT
public:
    explicit TabStrip(QTabBar* bar, QWidget* parent = nullptr);

    QTabBar* bar() const { return m_bar; }
    using SidewaysStrip::reveal;
    // Scrolls so that the whole of tab `index` shows.
    void reveal(int index);

private:
    QTabBar* m_bar;
};

} // namespace halvio
