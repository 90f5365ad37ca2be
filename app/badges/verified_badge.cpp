/*
 * Paints one icon in a fixed square and explains it with a tooltip, whose language follows the
 * default QLocale at construction.
 */
#include "app/badges/verified_badge.h"

#include "platform/ui/icons.h"

#include <QLocale>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace halvio {

const QColor VerifiedBadge::kDefaultColor = QColor::fromRgba(0xFF1877F2);

VerifiedBadge::VerifiedBadge(int size, QColor color, QWidget* parent)
    : VerifiedBadge(size, color.isValid() ? color : kDefaultColor, _getDefaultTooltip(), parent) {}

// Sizes below 8 are raised, so a request for 3 gives an 8 by 8 widget. The colour is stored as
// given here; the fallback for an invalid one is applied by the public constructor before it
// delegates.
VerifiedBadge::VerifiedBadge(int size, QColor color, const QString& tooltip, QWidget* parent)
    : QWidget(parent)
    , m_size(std::max(8, size))
    , m_color(color) {
    setFixedSize(m_size, m_size);
    setToolTip(tooltip);
}

bool VerifiedBadge::arabicTexts() {
    return QLocale().language() == QLocale::Arabic;
}

QString VerifiedBadge::_getDefaultTooltip() {
    return arabicTexts() ? u"حساب موثق\nهذا الحساب تم التحقق من هويته من قبل فريقنا"_s
                         : u"Verified Account\nThis account has been verified by our team"_s;
}

void VerifiedBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, Icons::pixmap(u"verified"_s, m_color, m_size, devicePixelRatioF()));
}

} // namespace halvio
