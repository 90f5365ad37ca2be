#include "app/studio/delta_pill.h"

#include "app/awards/awards_ui.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace halvio {

QString DeltaPill::text(double change) {
    return (rises(change) ? u"+"_s : QString()) + QString::number(change, 'f', 1) + u"%"_s;
}

QColor DeltaPill::colorOf(double change) {
    return rises(change) ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFFFF5252);
}

DeltaPill::DeltaPill(double change, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"deltaPill"_s);
    setAttribute(Qt::WA_StyledBackground);
    const QColor colour = colorOf(change);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(2);
    auto* arrow = new QLabel(this);
    arrow->setPixmap(Icons::pixmap(rises(change) ? u"north_east"_s : u"south_east"_s, colour, 14,
                                   devicePixelRatioF()));
    auto* label = AwardsUi::label(text(change), this, 12, true, colour);
    label->setObjectName(u"deltaPillText"_s);
    label->setWordWrap(false);
    row->addWidget(arrow);
    row->addWidget(label);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    AwardsUi::box(this, tint, QColor(), 10);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

} // namespace halvio
