#pragma once

#include <QColor>
#include <QList>

#include <optional>

class QWidget;

QT_BEGIN_NAMESPACE
class QAreaSeries;
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace halvio {

// The shared parts of the studio's Qt Charts: a bare chart view laid out left to right, and
// line-and-area series each on a hidden axis of its own, scaled so that a flat series lies on
// the bottom edge and a single value shows as a dot. The series are built once and take new
// values in place, so that a new period moves points instead of building a scene.
class StudioChartParts {
public:
    // One series' parts: its y axis, the line (filled down to `lower` when it has an area) and
    // the dot a single value is drawn as.
    struct Line {
        QValueAxis* y = nullptr;
        QLineSeries* upper = nullptr;
        QLineSeries* lower = nullptr;
        QAreaSeries* area = nullptr;
        QScatterSeries* dot = nullptr;
    };

    // A view with no legend, margins, background or visible axes; index 0 at the left also in
    // a right-to-left window.
    static QChartView* bareView(QWidget* parent);
    // The shared x axis.
    static QValueAxis* indexAxis(QChart* chart);
    // Spans the x axis over `count` indexes.
    static void setIndexCount(QValueAxis* x, int count);
    // The [min, max] the values are drawn in: a range of 0 becomes 1 above the minimum.
    static std::pair<double, double> valueRange(const QList<double>& values);
    // A series on a hidden y axis of its own; with `area`, filled down to the bottom edge. The
    // four grid lines go with the first series. It shows nothing until it has values.
    static Line addLine(QChart* chart, QValueAxis* x, const QColor& line, double width,
                        std::optional<QColor> area, bool grid, const QColor& gridColor);
    // Replaces the series' values: its points, its y range, and line or dot.
    static void setValues(Line& line, const QList<double>& values);
    // The index a tap at `x` of a plot `width` wide selects among `count` points.
    static int indexAt(double x, double width, int count);
    static QColor gridColor(const QWidget* context);
};

} // namespace halvio
