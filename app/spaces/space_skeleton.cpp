/*
 * Paints a grey placeholder for a list row: a rounded picture with three text bars beside it, in a
 * shade chosen by the theme.
 */
#include "app/spaces/space_skeleton.h"

#include "app/core/app_theme.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace halvio {

SpaceSkeleton::SpaceSkeleton(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"spaceSkeleton"_s);
    setMinimumHeight(84);
}

void SpaceSkeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill =
        AppTheme::isDark(this) ? QColor(0x42, 0x42, 0x42) : QColor(0xE0, 0xE0, 0xE0);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The x positions count back from the right edge: at width 320 right is 304, the picture
    // starts at 244 and the widest bar at 8.
    const int right = width() - 16;
    p.drawRoundedRect(QRect(right - 60, 12, 60, 60), 10, 10);
    const int barRight = right - 76;
    p.drawRoundedRect(QRect(barRight - 160, 16, 160, 12), 6, 6);
    p.drawRoundedRect(QRect(barRight - 220, 38, 220, 10), 5, 5);
    p.drawRoundedRect(QRect(barRight - 100, 56, 100, 10), 5, 5);
}

} // namespace halvio
