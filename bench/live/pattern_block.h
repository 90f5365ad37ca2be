#pragma once

#include <QImage>

namespace halvio::bench {

// The place of the live test pattern's moving block in one picture: its left edge in steps of
// 8 pixels (0..79), or -1 when no block is seen. The block is black on the colour bars, 40 px
// square, its middle row 40 px above the bottom edge.
int patternBlockPlace(const QImage& picture);

} // namespace halvio::bench
