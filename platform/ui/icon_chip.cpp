/*
 * Draws a rounded, tinted box holding an optional icon and a label, laid out from the leading edge
 * in either direction. sizeHint() and paintEvent() share the same padding and 4 px gap, so a
 * change to one needs the other.
 */
#include "platform/ui/icon_chip.h"

#include "platform/ui/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace halvio {

namespace {
constexpr int kIcon = 14;
constexpr int kPad = 8;
} // namespace

IconChip::IconChip(const QString& icon, const QString& label, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(label)
    , m_colour(colour) {
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconChip::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

QSize IconChip::sizeHint() const {
    const QFontMetrics fm(font());
    const int iconPart = m_icon.isEmpty() ? 0 : kIcon + 4;
    return {kPad * 2 + iconPart + fm.horizontalAdvance(m_label), std::max(fm.height(), kIcon) + 8};
}

void IconChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px outline falls on whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_colour;
    fill.setAlphaF(0.1);
    QColor edge = m_colour;
    edge.setAlphaF(0.3);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, m_radius, m_radius);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // x is the leading edge of what is drawn next. Right to left at width 64 with an icon, it
    // starts at 56, the icon takes 42 to 56, x becomes 38 and the text gets 8 to 38.
    int x = rtl ? width() - kPad : kPad;
    if (!m_icon.isEmpty()) {
        const QRect iconBox(rtl ? x - kIcon : x, (height() - kIcon) / 2, kIcon, kIcon);
        Icons::icon(m_icon, m_colour).paint(&p, iconBox);
        x = rtl ? x - kIcon - 4 : x + kIcon + 4;
    }
    p.setPen(m_colour);
    const QRect textBox =
        rtl ? QRect(kPad, 0, x - kPad, height()) : QRect(x, 0, width() - x, height());
    p.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), m_label);
}

} // namespace halvio
