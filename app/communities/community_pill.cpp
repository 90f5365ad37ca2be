/*
 * Paints an icon and a short text on a rounded, tinted pill by way of a cached pixmap. paintEvent
 * renders into m_painted once and then just copies it to the widget, until setText, resizeEvent or
 * changeEvent clears it or the screen's pixel ratio differs. Whatever else comes to affect render
 * must clear m_painted too, or the old picture stays. The icon is made once, in the constructor,
 * in the pill's colour.
 */
#include "app/communities/community_pill.h"

#include "platform/ui/icons.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace halvio {

namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 3;
constexpr int kGap = 4;
constexpr int kIcon = 14;

} // namespace

CommunityPill::CommunityPill(const QString& icon, const QString& text, const QColor& color,
                             QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_text(text)
    , m_color(color) {
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    m_glyph = Icons::pixmap(m_icon, m_color, kIcon);
}

void CommunityPill::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    m_painted = QPixmap();
    updateGeometry();
    update();
}

void CommunityPill::resizeEvent(QResizeEvent* event) {
    m_painted = QPixmap();
    QWidget::resizeEvent(event);
}

QSize CommunityPill::sizeHint() const {
    const QFontMetrics fm(font());
    // With a text 30 pixels wide in a font 17 high, the hint is 8 * 2 + 14 + 4 + 30 = 64 by 3 * 2
    // + 17 = 23. A font lower than the icon gives 3 * 2 + 14 = 20 instead.
    return {kPadX * 2 + kIcon + kGap + fm.horizontalAdvance(m_text),
            kPadY * 2 + qMax(kIcon, fm.height())};
}

void CommunityPill::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        m_painted = QPixmap();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void CommunityPill::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The ratio is compared as well because a move to a screen of another scale need not resize
    // the widget.
    if (m_painted.isNull() || m_painted.devicePixelRatio() != ratio) {
        m_painted = QPixmap(size() * ratio);
        m_painted.setDevicePixelRatio(ratio);
        m_painted.fill(Qt::transparent);
        QPainter cache(&m_painted);
        cache.setLayoutDirection(layoutDirection());
        cache.setFont(font());
        render(cache);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_painted);
}

void CommunityPill::render(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the 1 pixel border falls on whole pixels and is not cut at the
    // edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    QColor fill = m_color;
    fill.setAlphaF(0.08f);
    QColor border = m_color;
    border.setAlphaF(0.18f);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    // The icon leads in the reading direction: at the right in a right-to-left card.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int iconX = rtl ? width() - kPadX - kIcon : kPadX;
    p.drawPixmap(QRect(iconX, (height() - kIcon) / 2, kIcon, kIcon), m_glyph);
    QRect textRect = rect().adjusted(kPadX, 0, -kPadX, 0);
    if (rtl)
        textRect.setRight(iconX - kGap);
    else
        textRect.setLeft(iconX + kIcon + kGap);
    p.setPen(m_color);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, m_text);
}

} // namespace halvio
