/*
 * Picks one nearest-rank value from a private copy of the times.
 */
#include "bench/support/percentile.h"

#include <algorithm>

namespace halvio::bench {

double percentile(QList<double> ms, double p) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    // Ten values at 0.95: 0.95 * 9 + 0.5 = 9.05, so index 9.
    return ms.at(qsizetype(p * double(ms.size() - 1) + 0.5));
}

} // namespace halvio::bench
