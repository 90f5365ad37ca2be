/*
 * Paints one named icon centred in a square widget, taking its picture from Icons at each paint,
 * so the setters only store values and ask for a repaint.
 */
#include "platform/ui/icon_label.h"

#include "platform/ui/icons.h"

#include <QPainter>

namespace halvio {

IconLabel::IconLabel(const QString& name, int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(size)
    , m_color(color) {
    setFixedSize(size, size);
}

void IconLabel::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void IconLabel::setColor(const QColor& color) {
    m_color = color;
    update();
}

void IconLabel::setIconSize(int size) {
    m_size = size;
    setFixedSize(size, size);
    update();
}

void IconLabel::paintEvent(QPaintEvent*) {
    // Read at paint time, so a palette change shows without a call to setColor().
    QColor c = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    if (!isEnabled())
        c.setAlphaF(c.alphaF() * 0.38);
    const QPixmap pm = Icons::pixmap(m_name, c, m_size, devicePixelRatioF());
    // A name the icon font has no glyph for gives a null pixmap, and the widget stays empty.
    if (pm.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(QPoint((width() - m_size) / 2, (height() - m_size) / 2), pm);
}

} // namespace halvio
