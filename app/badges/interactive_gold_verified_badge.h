#pragma once

#include "app/badges/interactive_verified_badge.h"

namespace halvio {

// The gold verification mark, with the same behaviour as the blue one.
class InteractiveGoldVerifiedBadge : public InteractiveVerifiedBadge {
    Q_OBJECT
public:
    InteractiveGoldVerifiedBadge(int size, const QString& displayName, const QString& userId,
                                 QWidget* parent = nullptr);
};

} // namespace halvio
