#pragma once

#include <QColor>
#include <QList>

#include <optional>

class QWidget;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QValueAxis;
QT_END_NAMESPACE

namespace halvio {

// The shared parts of the studio's Qt Charts: a bare chart view laid out left to right, and
// line-and-area series each on a hidden axis of its own, scaled so that a flat series lies on
// the bottom edge and a single value shows as a dot.
class StudioChartParts {
public:
    // A view with no legend, margins, background or visible axes; index 0 at the left also in
    // a right-to-left window.
    static QChartView* bareView(QWidget* parent);
    // The shared x axis over `count` indexes.
    static QValueAxis* indexAxis(QChart* chart, int count);
    // The [min, max] the values are drawn in: a range of 0 becomes 1 above the minimum.
    static std::pair<double, double> valueRange(const QList<double>& values);
    // Adds `values` on a hidden y axis of their own; with `area`, filled down to the bottom
    // edge. The four grid lines go with the first series. Returns that y axis.
    static QValueAxis* addSeries(QChart* chart, QValueAxis* x, const QList<double>& values,
                                 const QColor& line, double width, std::optional<QColor> area,
                                 bool grid, const QColor& gridColor);
    // The index a tap at `x` of a plot `width` wide selects among `count` points.
    static int indexAt(double x, double width, int count);
    static QColor gridColor(const QWidget* context);
};

} // namespace halvio
