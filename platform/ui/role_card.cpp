/*
 * Shows a role as a card with icon, title and description. The constructor builds the labels and
 * fixes their colours from the selected state, and paintEvent() draws the rounded background
 * beneath them to match. The selection has no setter, so showing the other state takes a new card.
 */
#include "platform/ui/role_card.h"

#include "platform/ui/icons.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Works on a copy and replaces the alpha it had rather than multiplying it.
QColor roleTint(QColor c, qreal alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

RoleCard::RoleCard(QString label, QString description, QColor colour, QString icon, bool selected,
                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_colour(std::move(colour))
    , m_selected(selected)
    , m_onTap(std::move(onTap)) {
    setObjectName(u"roleCard"_s);
    setFixedWidth(220);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    // White stands on the solid fill of a selected card, the role's colour on its own pale tint
    // otherwise. Keep this in step with the fill in paintEvent().
    const QColor ink = m_selected ? QColor(Qt::white) : m_colour;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* circle = new QLabel(this);
    circle->setFixedSize(40, 40);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(Icons::pixmap(icon, ink, 22));
    // HexArgb keeps the alpha, which the default name() would drop; radius 20 is half of 40, which
    // makes a circle.
    circle->setStyleSheet(u"background: %1; border-radius: 20px;"_s.arg(
        roleTint(m_selected ? QColor(Qt::white) : m_colour, m_selected ? 0.24 : 0.12)
            .name(QColor::HexArgb)));
    column->addWidget(circle);
    auto* title = new QLabel(label, this);
    title->setObjectName(u"roleCardLabel"_s);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    title->setFont(f);
    title->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
    column->addWidget(title);
    auto* text = new QLabel(description, this);
    text->setWordWrap(true);
    text->setStyleSheet(u"color: %1;"_s.arg(roleTint(ink, 0.85).name(QColor::HexArgb)));
    column->addWidget(text);
    column->addStretch(1);
}

void RoleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 18, 18);
    p.fillPath(shape, m_selected ? m_colour : roleTint(m_colour, 0.12));
    p.setPen(QPen(roleTint(m_colour, 0.4), 1));
    p.drawPath(shape);
}

void RoleCard::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the card cancels the tap.
    if (event->button() == Qt::LeftButton && m_onTap && rect().contains(event->pos()))
        m_onTap();
}

} // namespace halvio
