/*
 * Lays out a post-shaped placeholder from top to bottom: header, three text lines, a block that
 * depends on the kind, and a row of actions. The heights feed both the fixed widget height and the
 * box positions, so a change to a block's size has to be made in blockHeight and in layoutBoxes
 * together. Still marks for video and audio are painted over the finished boxes.
 */
#include "app/post_card/body/smart_skeleton.h"

#include "platform/ui/icons.h"

#include <QPainter>

namespace halvio {

namespace {

constexpr qreal kPad = 12;
constexpr qreal kHeaderHeight = 40;
// With these values the text starts at 64 and is 64 high, so the kind's block starts at 140.
constexpr qreal kTextTop = kPad + kHeaderHeight + 12;
constexpr qreal kTextHeight = 16 + 8 + 16 + 8 + 16;
constexpr qreal kActionsHeight = 32;

} // namespace

SmartSkeleton::Kind SmartSkeleton::kindFor(const QString& kind) {
    if (kind == u"video")
        return Kind::Video;
    if (kind == u"image")
        return Kind::Image;
    if (kind == u"audio")
        return Kind::Audio;
    if (kind == u"link")
        return Kind::Link;
    if (kind == u"poll")
        return Kind::Poll;
    // Matching is exact and case-sensitive; anything unknown falls back to the text shape.
    return Kind::Text;
}

SmartSkeleton* SmartSkeleton::forPostType(const QString& kind, QWidget* parent) {
    return new SmartSkeleton(kindFor(kind), parent);
}

SmartSkeleton::SmartSkeleton(Kind kind, QWidget* parent)
    : SkeletonWidget(parent)
    , m_kind(kind) {
    setObjectName(QStringLiteral("smartSkeleton"));
    // Inside this constructor the virtual call resolves to this class's own version, and m_kind is
    // already set for it.
    setFixedHeight(contentHeight());
}

int SmartSkeleton::blockHeight() const {
    switch (m_kind) {
    case Kind::Text:
        return 0;
    case Kind::Link:
        return 120;
    case Kind::Image:
        return 300;
    case Kind::Video:
        return 250;
    case Kind::Audio:
        return 80;
    case Kind::Poll:
        // Three options of 48 with two gaps of 8 make 160.
        return 3 * 48 + 2 * 8;
    }
    return 0;
}

qreal SmartSkeleton::blockTop() const {
    return kTextTop + kTextHeight + 12;
}

int SmartSkeleton::contentHeight() const {
    const int block = blockHeight();
    // The 12 pixel gap after the block is added just when there is a block. Text gives 140 + 32 +
    // 12 = 184; a poll gives 140 + 172 + 32 + 12 = 356.
    return int(blockTop() + (block > 0 ? block + 12 : 0) + kActionsHeight + kPad);
}

QList<SkeletonWidget::Box> SmartSkeleton::layoutBoxes(int width) const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal inner = width - 2 * kPad;
    // Takes left-to-right coordinates and mirrors them for right-to-left layouts: at width 400 the
    // avatar at x 12, 40 wide, moves to 348.
    const auto at = [&](qreal x, qreal y, qreal w, qreal h, qreal r, bool outline = false) {
        return Box{QRectF(rtl ? width - x - w : x, y, w, h), r, outline};
    };
    QList<Box> boxes{
        // Header: avatar, name over a shorter line, and the small mark at the row's end.
        at(kPad, kPad, 40, 40, 20), at(kPad + 52, kPad + 4, 120, 16, 4),
        at(kPad + 52, kPad + 26, 80, 12, 4), at(width - kPad - 24, kPad + 8, 24, 24, 12),
        // Text: two full lines and a short one, with round ends.
        at(kPad, kTextTop, inner, 16, 8), at(kPad, kTextTop + 24, inner, 16, 8),
        at(kPad, kTextTop + 48, qMin<qreal>(200, inner), 16, 8)};
    const qreal top = blockTop();
    switch (m_kind) {
    case Kind::Text:
        break;
    case Kind::Link:
        // The frame comes with a 96 pixel square inset by 12. The title starts 120 into the frame
        // and is 144 narrower than it, which leaves 24 free at the far end.
        boxes << at(kPad, top, inner, 120, 8, true) << at(kPad + 12, top + 12, 96, 96, 6)
              << at(kPad + 120, top + 24, inner - 144, 14, 7)
              << at(kPad + 120, top + 50, (inner - 144) * 0.6, 12, 6);
        break;
    case Kind::Image:
        boxes << at(0, top, width, 300, 0); // edge to edge
        break;
    case Kind::Video:
        boxes << at(0, top, width, 250, 0);
        break;
    case Kind::Audio:
        boxes << at(kPad, top, inner, 80, 40);
        break;
    case Kind::Poll:
        // The step of 56 is a 48 pixel option plus its gap of 8, and 17 centres the 14 pixel line
        // in the option.
        for (int i = 0; i < 3; ++i)
            boxes << at(kPad, top + i * 56, inner, 48, 8, true)
                  << at(kPad + 16, top + i * 56 + 17, inner * 0.4, 14, 7);
        break;
    }
    // Actions: four pills spread evenly across the row.
    const qreal actionsTop = contentHeight() - kPad - kActionsHeight;
    // At width 400 the inner width is 376, so the gap is 136 / 3, about 45.3, and the last pill
    // ends at 388, level with the padding. The row is symmetrical, so it needs no mirroring.
    const qreal gap = (inner - 4 * 60) / 3;
    for (int i = 0; i < 4; ++i)
        boxes << Box{QRectF(kPad + i * (60 + gap), actionsTop, 60, 32), 16, false};
    return boxes;
}

void SmartSkeleton::paintMarks(QPainter& painter, int width) const {
    const qreal top = blockTop();
    const QColor mark(0x9E, 0x9E, 0x9E);
    if (m_kind == Kind::Video) {
        const QPixmap play =
            Icons::pixmap(QStringLiteral("play_circle_outline"), mark, 64, devicePixelRatioF());
        // Centres the 64 pixel icon in the 250 pixel block: 125 is half the block and 32 half the
        // icon.
        painter.drawPixmap(QPointF(width / 2.0 - 32, top + 125 - 32), play);
    } else if (m_kind == Kind::Audio) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal inner = width - 2 * kPad;
        const QPixmap play =
            Icons::pixmap(QStringLiteral("play_arrow"), mark, 32, devicePixelRatioF());
        // Mirrors the icon by hand, since at() is local to layoutBoxes: at width 400 it sits at
        // 36, or at 332 from right to left.
        const qreal playX = rtl ? width - kPad - 24 - 32 : kPad + 24;
        painter.drawPixmap(QPointF(playX, top + 24), play);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xBD, 0xBD, 0xBD));
        // The bar leaves 80 on both sides, so it is the same in either direction, and its middle
        // falls at 40, half of the block's height.
        const QRectF bar(kPad + 80, top + 38, inner - 160, 4);
        painter.drawRoundedRect(bar, 2, 2);
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(mark);
        painter.drawText(QRectF(bar.left(), top + 48, 40, 16), Qt::AlignLeft,
                         QStringLiteral("0:00"));
        painter.drawText(QRectF(bar.right() - 40, top + 48, 40, 16), Qt::AlignRight,
                         QStringLiteral("0:00"));
    }
}

} // namespace halvio
