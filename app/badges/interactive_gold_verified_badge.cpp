/*
 * Passes true as the gold flag to InteractiveVerifiedBadge, which supplies the tooltip, the click
 * handling and the dialog.
 */
#include "app/badges/interactive_gold_verified_badge.h"

namespace halvio {

InteractiveGoldVerifiedBadge::InteractiveGoldVerifiedBadge(int size, const QString& displayName,
                                                           const QString& userId, QWidget* parent)
    : InteractiveVerifiedBadge(size, displayName, userId, true, parent) {}

} // namespace halvio
