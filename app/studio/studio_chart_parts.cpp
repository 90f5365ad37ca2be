#include "app/studio/studio_chart_parts.h"

#include "platform/ui/theme_data.h"

#include <QGraphicsLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace halvio {

QChartView* StudioChartParts::bareView(QWidget* parent) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->setMinimumSize(0, 0);
    auto* view = new QChartView(chart, parent);
    // A chart takes the width it is given and never widens its page.
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    view->setMinimumSize(0, 0);
    view->setRenderHint(QPainter::Antialiasing);
    view->setLayoutDirection(Qt::LeftToRight);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

QValueAxis* StudioChartParts::indexAxis(QChart* chart, int count) {
    auto* x = new QValueAxis(chart);
    // A single point sits in the middle.
    if (count <= 1)
        x->setRange(-1, 1);
    else
        x->setRange(0, count - 1);
    x->setVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    return x;
}

std::pair<double, double> StudioChartParts::valueRange(const QList<double>& values) {
    if (values.isEmpty())
        return {0, 1};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double range = *hi - *lo;
    return {*lo, *lo + (range == 0 ? 1 : range)};
}

QValueAxis* StudioChartParts::addSeries(QChart* chart, QValueAxis* x, const QList<double>& values,
                                        const QColor& line, double width,
                                        std::optional<QColor> area, bool grid,
                                        const QColor& gridColor) {
    auto* y = new QValueAxis(chart);
    const auto [lo, hi] = valueRange(values);
    // A single value is a dot in the middle of the height.
    if (values.size() == 1)
        y->setRange(values.first() - 1, values.first() + 1);
    else
        y->setRange(lo, hi);
    y->setLabelsVisible(false);
    y->setLineVisible(false);
    y->setGridLineVisible(grid);
    y->setTickCount(6);
    y->setGridLinePen(QPen(gridColor, 1.0));
    y->setMinorGridLineVisible(false);
    y->setVisible(grid);
    chart->addAxis(y, Qt::AlignLeft);
    if (values.size() == 1) {
        auto* dot = new QScatterSeries(chart);
        dot->append(0, values.first());
        dot->setColor(line);
        dot->setBorderColor(line);
        dot->setMarkerSize(10);
        chart->addSeries(dot);
        dot->attachAxis(x);
        dot->attachAxis(y);
        return y;
    }
    auto* upper = new QLineSeries(chart);
    for (int i = 0; i < values.size(); ++i)
        upper->append(i, values[i]);
    QPen pen(line, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (area) {
        auto* lower = new QLineSeries(chart);
        for (int i = 0; i < values.size(); ++i)
            lower->append(i, lo);
        auto* filled = new QAreaSeries(upper, lower);
        filled->setBrush(*area);
        filled->setPen(pen);
        chart->addSeries(filled);
        filled->attachAxis(x);
        filled->attachAxis(y);
    } else {
        upper->setPen(pen);
        chart->addSeries(upper);
        upper->attachAxis(x);
        upper->attachAxis(y);
    }
    return y;
}

int StudioChartParts::indexAt(double x, double width, int count) {
    if (count <= 1 || width <= 0)
        return 0;
    const double clamped = std::clamp(x, 0.0, width);
    const int index = int(std::lround(clamped / (width / double(count - 1))));
    return std::clamp(index, 0, count - 1);
}

QColor StudioChartParts::gridColor(const QWidget* context) {
    const ThemeData& theme = ThemeData::of(context);
    QColor c = theme.colors.outline.isValid() ? theme.colors.outline : theme.colors.onBackground;
    c.setAlphaF(0.12);
    return c;
}

} // namespace halvio
