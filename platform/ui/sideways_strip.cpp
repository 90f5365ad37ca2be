#include "platform/ui/sideways_strip.h"

#include <QChildEvent>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace halvio {

SidewaysStrip::SidewaysStrip(QWidget* row, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setWidget(row);
    fit();
    row->installEventFilter(this);
    viewport()->installEventFilter(this);
    for (QWidget* control : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        follow(control);
}

void SidewaysStrip::fit() {
    QWidget* row = widget();
    if (!row)
        return;
    const QSize need = row->sizeHint();
    if (row->minimumWidth() != need.width())
        row->setMinimumWidth(need.width());
    if (height() != need.height() || minimumHeight() != need.height())
        setFixedHeight(need.height());
}

void SidewaysStrip::follow(QWidget* control) {
    // Installing twice keeps one filter.
    control->installEventFilter(this);
}

void SidewaysStrip::reveal(const QWidget* control) {
    if (control && widget() && widget()->isAncestorOf(control))
        reveal(QRect(control->mapTo(widget(), QPoint(0, 0)), control->size()));
}

void SidewaysStrip::reveal(const QRect& area) {
    if (!widget())
        return;
    const QRect shown(widget()->mapTo(viewport(), area.topLeft()), area.size());
    // How far the row has to move to the right for the whole area to show.
    int right = 0;
    if (shown.left() < 0)
        right = -shown.left();
    else if (shown.right() >= viewport()->width())
        right = viewport()->width() - 1 - shown.right();
    // Right to left, a larger value moves the row to the right; left to right, to the left.
    QScrollBar* sideways = horizontalScrollBar();
    sideways->setValue(sideways->value() + (isRightToLeft() ? right : -right));
}

bool SidewaysStrip::eventFilter(QObject* watched, QEvent* event) {
    QWidget* row = widget();
    if (watched == row) {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutRequest:
            // The row measures itself anew once it has taken the change.
            QTimer::singleShot(0, this, [this] { fit(); });
            break;
        case QEvent::ChildPolished:
            if (auto* control = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                follow(control);
            break;
        default:
            break;
        }
    } else if (watched == viewport() && event->type() == QEvent::Wheel) {
        QScrollBar* sideways = horizontalScrollBar();
        if (sideways->maximum() > 0) {
            const QPoint turn = static_cast<QWheelEvent*>(event)->angleDelta();
            const int delta = qAbs(turn.x()) > qAbs(turn.y()) ? turn.x() : turn.y();
            sideways->setValue(sideways->value() - delta / 2);
            return true;
        }
    } else if (row && watched->parent() == row &&
               (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)) {
        // A control chosen while partly shown comes in whole, once its click is handled.
        QTimer::singleShot(0, this,
                           [this, control = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                               if (control)
                                   reveal(control.data());
                           });
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace halvio
