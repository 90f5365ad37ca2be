#include "platform/ui/tab_strip.h"

#include <QEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

namespace halvio {

TabStrip::TabStrip(QTabBar* bar, QWidget* parent)
    : QScrollArea(parent)
    , m_bar(bar) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    m_bar->setUsesScrollButtons(false);
    m_bar->setElideMode(Qt::ElideNone);
    setWidget(m_bar);
    fit();
    m_bar->installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(m_bar, &QTabBar::currentChanged, this, &TabStrip::reveal);
}

void TabStrip::fit() {
    const QSize need = m_bar->sizeHint();
    m_bar->setMinimumWidth(need.width());
    setFixedHeight(need.height());
}

void TabStrip::reveal(int index) {
    if (index < 0)
        return;
    const QRect rect = m_bar->tabRect(index);
    const QRect shown(m_bar->mapTo(viewport(), rect.topLeft()), rect.size());
    // How far the bar has to move to the right for the whole tab to show.
    int right = 0;
    if (shown.left() < 0)
        right = -shown.left();
    else if (shown.right() >= viewport()->width())
        right = viewport()->width() - 1 - shown.right();
    // Right to left, a larger value moves the bar to the right; left to right, to the left.
    QScrollBar* sideways = horizontalScrollBar();
    sideways->setValue(sideways->value() + (isRightToLeft() ? right : -right));
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bar &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        // The bar measures its tabs anew once it has taken the change.
        QTimer::singleShot(0, this, [this] { fit(); });
    }
    if (watched == viewport() && event->type() == QEvent::Wheel) {
        QScrollBar* sideways = horizontalScrollBar();
        if (sideways->maximum() > 0) {
            const QPoint turn = static_cast<QWheelEvent*>(event)->angleDelta();
            const int delta = qAbs(turn.x()) > qAbs(turn.y()) ? turn.x() : turn.y();
            sideways->setValue(sideways->value() - delta / 2);
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace halvio
