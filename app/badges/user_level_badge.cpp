/*
 * Paints a level as an icon inside a tinted, rounded box. setLevel() stores the level, updates the
 * texts and schedules a repaint; paintEvent() then draws the box and takes the icon from
 * iconPixmap(), whose cache is shared by the badges and kept until the program ends.
 */
#include "app/badges/user_level_badge.h"

#include "platform/ui/svg_system.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace halvio {

UserLevelBadge::UserLevelBadge(std::optional<UserLevel> level, int size, QWidget* parent)
    : QWidget(parent)
    , m_level(level)
    , m_size(std::max(8, size)) {
    setObjectName(u"userLevelBadge"_s);
    setFixedSize(sizeHint());
    setLevel(level);
}

QSize UserLevelBadge::sizeHint() const {
    // Leaves 3 pixels on each side of the icon, matching the offset in paintEvent(): an icon of 14
    // makes a badge of 20.
    return {m_size + 6, m_size + 6};
}

void UserLevelBadge::setLevel(std::optional<UserLevel> level) {
    m_level = level;
    setToolTip(level ? UserLevelSystem::getLevelInfo(*level).name : QString());
    setAccessibleName(level ? UserLevelSystem::getLevelInfo(*level).name : QString());
    update();
}

QPixmap UserLevelBadge::iconPixmap(UserLevel level, int size, qreal ratio) {
    // Drawn once per level, size and screen: a list repaints many badges every frame.
    static QHash<QString, QPixmap> drawn;
    // The ratio is part of the key, so a window moved to a screen of another density gets its own
    // sharp copy.
    const QString key = u"%1/%2/%3"_s.arg(int(level)).arg(size).arg(ratio);
    if (const auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;
    // Allocated in device pixels, 32 by 32 for size 16 at ratio 2. Setting the ratio before the
    // painter opens lets the drawing below use logical coordinates.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto picture = SvgSystem::instance().open(UserLevelSystem::iconResource(level));
    if (picture->isValid()) {
        picture->render(&painter, QRectF(0, 0, size, size), Qt::IgnoreAspectRatio);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(UserLevelSystem::getLevelInfo(level).color);
        painter.drawEllipse(QRectF(0, 0, size, size));
    }
    // Painting has to end before the pixmap is copied into the cache and returned.
    painter.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

void UserLevelBadge::paintEvent(QPaintEvent*) {
    if (!m_level)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = UserLevelSystem::getLevelInfo(*m_level).color;
    QPainterPath box;
    // Half a pixel inwards puts the 1-pixel border wholly inside the widget instead of cutting it
    // at the edge.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(QPen(color, 1));
    QColor fill = color;
    fill.setAlpha(30);
    painter.setBrush(fill);
    painter.drawPath(box);
    painter.drawPixmap(3, 3, iconPixmap(*m_level, m_size, devicePixelRatioF()));
}

} // namespace halvio
