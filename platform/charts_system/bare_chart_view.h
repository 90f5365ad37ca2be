#pragma once

#include <QtCharts/QChartView>

namespace halvio::charts {

// A chart view with no legend, margins, background or frame, index 0 at the left also in a
// right-to-left window, that takes the width it is given and never widens its page.
class BareChartView : public QChartView {
public:
    explicit BareChartView(QWidget* parent);
};

} // namespace halvio::charts
