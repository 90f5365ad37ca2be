/*
 * Builds a loading placeholder in the shape of a charity card: a framed box of fixed height whose
 * one child, a Shimmer, gets four rectangles that are mirrored by hand for right-to-left layouts.
 */
#include "app/charity_jobs/charity/charity_card_skeleton.h"

#include "platform/ui/shimmer.h"
#include "platform/ui/theme_data.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

CharityCardSkeleton::CharityCardSkeleton(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"charityCardSkeleton"_s);
    setAttribute(Qt::WA_StyledBackground);
    const ThemeData& theme = ThemeData::of(this);
    setStyleSheet(
        u"#charityCardSkeleton { background: %1; border-radius: 12px; border: 1px solid %2; }"_s
            .arg(theme.colors.card.name(), theme.colors.outlineVariant.name()));
    // The 64 of the shimmer plus the margins of 16 above and below.
    setFixedHeight(96);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 16);
    auto* shimmer = new Shimmer(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The square on the start side, the bars beside it.
    const qreal w = 400;
    const qreal sq = rtl ? w - 64 : 0;
    // 76 is the 64 wide square plus a gap of 12. Mirrored, the square starts at 400 - 64 = 336 and
    // the 120 wide bar at 400 - 76 - 120 = 204, so that bar ends at 324, again 12 short of the
    // square.
    const qreal bx = rtl ? 0 : 76;
    shimmer->setBoxes({{QRectF(sq, 0, 64, 64), 8},
                       {QRectF(bx, 2, w - 76, 14), 4},
                       {QRectF(rtl ? w - 76 - 120 : bx, 26, 120, 12), 4},
                       {QRectF(rtl ? w - 76 - 80 : bx, 48, 80, 10), 4}});
    shimmer->setFixedSize(int(w), 64);
    v->addWidget(shimmer, 0, rtl ? Qt::AlignRight : Qt::AlignLeft);
}

} // namespace halvio
