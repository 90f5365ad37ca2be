/*
 * Turns off the bar's scroll buttons and eliding while the base class is being initialised, then
 * scrolls to each tab that becomes current.
 */
#include "platform/ui/tab_strip.h"

#include <QTabBar>

namespace halvio {

namespace {

QTabBar* withoutArrows(QTabBar* bar) {
    bar->setUsesScrollButtons(false);
    bar->setElideMode(Qt::ElideNone);
    return bar;
}

} // namespace

TabStrip::TabStrip(QTabBar* bar, QWidget* parent)
    : SidewaysStrip(withoutArrows(bar), parent)
    , m_bar(bar) {
    connect(m_bar, &QTabBar::currentChanged, this, qOverload<int>(&TabStrip::reveal));
}

void TabStrip::reveal(int index) {
    // An empty bar reports -1.
    if (index >= 0)
        SidewaysStrip::reveal(m_bar->tabRect(index));
}

} // namespace halvio
