#include "bench/live/pattern_block.h"

#include <QColor>

namespace halvio::bench {

int patternBlockPlace(const QImage& picture) {
    if (picture.isNull() || picture.height() < 60)
        return -1;
    const int y = picture.height() - 40;
    const auto dark = [&](int x) {
        const QRgb p = picture.pixel(x, y);
        return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
    };
    // The first dark run of at least 6 pixels (a block cut by the right edge is shorter).
    for (int x = 0; x < picture.width(); ++x) {
        if (!dark(x))
            continue;
        int end = x;
        while (end < picture.width() && dark(end))
            ++end;
        if (end - x >= 6)
            return (x + 4) / 8 % 80;
        x = end;
    }
    return -1;
}

} // namespace halvio::bench
