/*
 * Turns the shared verified badge gold by passing the base class a colour and a tooltip of its
 * own. An invalid colour, such as a default QColor, is replaced by kDefaultColor.
 */
#include "app/badges/gold_verified_badge.h"

using namespace Qt::StringLiterals;

namespace halvio {

const QColor GoldVerifiedBadge::kDefaultColor = QColor::fromRgba(0xFFDAA520);

GoldVerifiedBadge::GoldVerifiedBadge(int size, QColor color, QWidget* parent)
    : VerifiedBadge(size, color.isValid() ? color : kDefaultColor, _getDefaultTooltip(), parent) {}

QString GoldVerifiedBadge::_getDefaultTooltip() {
    return arabicTexts() ? u"حساب موثق ذهبي\nهذا الحساب حصل على التوثيق الذهبي من فريقنا"_s
                         : u"Gold Verified Account\nThis account has received gold verification "
                           u"from our team"_s;
}

} // namespace halvio
