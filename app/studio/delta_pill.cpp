/*
 * Draws a percentage change as a tinted pill with an arrow and a signed number. The constructor
 * lays out empty labels and leaves the drawing to setChange, where the arrow, text and colours all
 * depend on rises, so they agree on the sign.
 */
#include "app/studio/delta_pill.h"

#include "app/awards/awards_ui.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace halvio {

QString DeltaPill::text(double change) {
    // Only the plus is added by hand, since number() writes the minus itself: 12.34 gives
    // "+12.3%", -5 gives "-5.0%" and 0 gives "+0.0%".
    return (rises(change) ? u"+"_s : QString()) + QString::number(change, 'f', 1) + u"%"_s;
}

QColor DeltaPill::colorOf(double change) {
    return rises(change) ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFFFF5252);
}

DeltaPill::DeltaPill(double change, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"deltaPill"_s);
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(2);
    m_arrow = new QLabel(this);
    m_label = AwardsUi::label(QString(), this, 12, true);
    m_label->setObjectName(u"deltaPillText"_s);
    m_label->setWordWrap(false);
    row->addWidget(m_arrow);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setChange(change);
}

void DeltaPill::setChange(double change) {
    // m_change starts empty and an empty optional equals no number, so the constructor's call
    // draws even for a change of 0.
    if (m_change == change)
        return;
    m_change = change;
    const QColor colour = colorOf(change);
    m_arrow->setPixmap(Icons::pixmap(rises(change) ? u"north_east"_s : u"south_east"_s, colour, 14,
                                     devicePixelRatioF()));
    m_label->setText(text(change));
    m_label->setStyleSheet(u"color:%1;"_s.arg(colour.name(QColor::HexArgb)));
    QColor tint = colour;
    tint.setAlphaF(0.12);
    AwardsUi::box(this, tint, QColor(), 10);
}

} // namespace halvio
