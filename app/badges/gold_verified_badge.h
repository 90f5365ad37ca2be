#pragma once

#include "app/badges/verified_badge.h"

namespace halvio {

// The plain gold verification mark.
class GoldVerifiedBadge : public VerifiedBadge {
    Q_OBJECT
public:
    static const QColor kDefaultColor;
    explicit GoldVerifiedBadge(int size, QColor color = {}, QWidget* parent = nullptr);
    static QString _getDefaultTooltip();
};

} // namespace halvio
