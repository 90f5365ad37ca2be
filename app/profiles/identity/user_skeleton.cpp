/*
 * Paints a placeholder row whose grey shapes share one moving gradient. The timer only asks for
 * repaints, and only between show and hide; the position of the band comes from the shared phase
 * at each paint, so rows painted together stay in step. Colours are also looked up at each paint,
 * so a theme change shows with the next frame.
 */
#include "app/profiles/identity/user_skeleton.h"

#include "platform/ui/shimmer.h"
#include "platform/ui/theme_data.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kOuterSide = 16;
constexpr int kOuterVertical = 8;
constexpr int kInner = 8;
constexpr int kCircle = 60;
} // namespace

UserSkeleton::UserSkeleton(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"userSkeleton"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 60 + 2 × 8 + 2 × 8 = 92, which leaves the inner row exactly as high as the circle.
    setFixedHeight(kCircle + 2 * kInner + 2 * kOuterVertical);
    // 40 ms gives about 25 repaints a second.
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QSize UserSkeleton::sizeHint() const {
    return {360, kCircle + 2 * kInner + 2 * kOuterVertical};
}

QColor UserSkeleton::baseColor() const {
    return ThemeData::of(this).isDark() ? QColor(0x3A, 0x3B, 0x3C) : QColor(0xE0, 0xE0, 0xE0);
}

// In the dark theme the band is darker than the base, in the light theme lighter.
QColor UserSkeleton::highlightColor() const {
    return ThemeData::of(this).isDark() ? QColor(0x0B, 0x0B, 0x0B) : QColor(0xF5, 0xF5, 0xF5);
}

void UserSkeleton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void UserSkeleton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

void UserSkeleton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card =
        QRectF(rect()).adjusted(kOuterSide, kOuterVertical, -kOuterSide, -kOuterVertical);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeData::of(this).colors.surface);
    painter.drawRoundedRect(card, 8, 8);

    const QRectF row = card.adjusted(kInner, kInner, -kInner, -kInner);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Laid out from the start side: circle, 16, the bars, 16, the block of 60 × 24.
    auto place = [&](qreal start, qreal width, qreal top, qreal height) {
        const qreal x = rtl ? row.right() - start - width : row.left() + start;
        return QRectF(x, row.top() + top, width, height);
    };
    const QRectF circle = place(0, kCircle, 0, kCircle);
    const qreal barsStart = kCircle + 16;
    // At a widget width of 360 the row is 312 wide: the bars start at 76 and get 312 - 76 - 16 -
    // 60 = 160, and the block starts at 252 and ends flush at 312. Rows narrower than 152 would
    // give a negative width, hence the floor of 0.
    const qreal barsWidth = std::max<qreal>(0, row.width() - barsStart - 16 - 60);
    const qreal screenHalf = screen() ? screen()->geometry().width() / 2.0 : row.width() / 2;
    // The two bars and the gap of 8 make 34, so they start at 13 to sit centred on the circle; the
    // second bar is 14 + 8 = 22 below the first.
    const qreal barsTop = (kCircle - (14 + 8 + 12)) / 2.0;
    const QRectF bar1 = place(barsStart, barsWidth, barsTop, 14);
    const QRectF bar2 = place(barsStart, std::min(barsWidth, screenHalf), barsTop + 22, 12);
    const QRectF block = place(barsStart + barsWidth + 16, 60, (kCircle - 24) / 2.0, 24);

    QPainterPath shapes;
    shapes.addEllipse(circle);
    shapes.addRoundedRect(bar1, 4, 4);
    shapes.addRoundedRect(bar2, 4, 4);
    shapes.addRoundedRect(block, 4, 4);

    // The band sweeps across the row with the shared shimmer clock.
    const qreal phase = Shimmer::phase();
    const qreal span = row.width();
    // At phase 0 the centre is half a row before the left edge, at 0.5 in the middle and at 1 half
    // a row past the right edge. The band reaches a third of a row to each side, so it is wholly
    // outside at both ends and the restart does not show.
    const qreal centre = row.left() - span / 2 + phase * 2 * span;
    QLinearGradient gradient(centre - span / 3, 0, centre + span / 3, 0);
    gradient.setColorAt(0, baseColor());
    gradient.setColorAt(0.5, highlightColor());
    gradient.setColorAt(1, baseColor());
    painter.setBrush(gradient);
    painter.drawPath(shapes);
}

} // namespace halvio
