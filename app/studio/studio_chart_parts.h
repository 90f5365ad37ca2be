#pragma once

#include <QColor>

class QWidget;

namespace halvio {

// What the studio's charts share of the theme.
class StudioChartParts {
public:
    // The colour of the grid lines behind a chart in `context`.
    static QColor gridColor(const QWidget* context);
};

} // namespace halvio
