#pragma once

#include <QList>

namespace halvio::bench {

// The value at fraction `p` (0 to 1) of the sorted times, the nearest rank; 0 when none.
double percentile(QList<double> ms, double p);

} // namespace halvio::bench
