#pragma once

#include <QPixmap>

namespace halvio {

// The picture shown for a user without one, clipped to a circle of `diameter` logical pixels;
// null when the picture cannot be loaded (callers then draw a person icon).
QPixmap defaultAvatarPixmap(int diameter, qreal devicePixelRatio = 1.0);

} // namespace halvio
