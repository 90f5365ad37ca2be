/*
 * Arranges items in wrapping lines. One routine, place, serves both measuring and moving, so the
 * height reported for a width agrees with the lines setGeometry produces.
 */
#include "app/profiles/card/wrap_layout.h"

#include <QWidget>

namespace halvio {

WrapLayout::WrapLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
    // The layout owns its items; the widgets they wrap are not deleted here.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int WrapLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::minimumSize() const {
    QSize size;
    // The largest single item is enough, since the others can wrap below it.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int WrapLayout::place(const QRect& rect, bool apply) const {
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0, y = rect.y(), lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
        // The first item of a line never wraps. With width 100, spacing 8 and items of 40, the
        // third would start at 96 and moves down.
        if (x > 0 && x + hint.width() > rect.width()) {
            x = 0;
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        if (apply) {
            // QRect's right() is one less than left plus width, hence the added 1.
            const int left = rtl ? rect.right() + 1 - x - hint.width() : rect.x() + x;
            item->setGeometry(QRect(QPoint(left, y), hint));
        }
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

} // namespace halvio
