#pragma once

#include <QList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvio::charts {

// The arithmetic of the charts, shared by the program and its charts module (which links
// nothing of the program): header only.
class ChartMath {
public:
    // The [min, max] the values are drawn in: a range of 0 becomes 1 above the minimum.
    static std::pair<double, double> valueRange(const QList<double>& values) {
        if (values.isEmpty())
            return {0, 1};
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        const double range = *hi - *lo;
        return {*lo, *lo + (range == 0 ? 1 : range)};
    }
    // The span of the index axis for `count` indexes: a single point sits in the middle.
    static std::pair<double, double> indexRange(int count) {
        if (count <= 1)
            return {-1, 1};
        return {0, double(count - 1)};
    }
    // The index a tap at `x` of a plot `width` wide selects among `count` points.
    static int indexAt(double x, double width, int count) {
        if (count <= 1 || width <= 0)
            return 0;
        const double clamped = std::clamp(x, 0.0, width);
        const int index = int(std::lround(clamped / (width / double(count - 1))));
        return std::clamp(index, 0, count - 1);
    }
};

} // namespace halvio::charts
