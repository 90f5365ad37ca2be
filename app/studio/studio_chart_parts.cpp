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

QValueAxis* StudioChartParts::indexAxis(QChart* chart) {
    auto* x = new QValueAxis(chart);
    x->setVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    setIndexCount(x, 0);
    return x;
}

void StudioChartParts::setIndexCount(QValueAxis* x, int count) {
    // A single point sits in the middle.
    if (count <= 1)
        x->setRange(-1, 1);
    else
        x->setRange(0, count - 1);
}

std::pair<double, double> StudioChartParts::valueRange(const QList<double>& values) {
    if (values.isEmpty())
        return {0, 1};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double range = *hi - *lo;
    return {*lo, *lo + (range == 0 ? 1 : range)};
}

StudioChartParts::Line StudioChartParts::addLine(QChart* chart, QValueAxis* x, const QColor& line,
                                                 double width, std::optional<QColor> area,
                                                 bool grid, const QColor& gridColor) {
    Line out;
    out.y = new QValueAxis(chart);
    out.y->setRange(0, 1);
    out.y->setLabelsVisible(false);
    out.y->setLineVisible(false);
    out.y->setGridLineVisible(grid);
    out.y->setTickCount(6);
    out.y->setGridLinePen(QPen(gridColor, 1.0));
    out.y->setMinorGridLineVisible(false);
    out.y->setVisible(grid);
    chart->addAxis(out.y, Qt::AlignLeft);
    QPen pen(line, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    out.upper = new QLineSeries(chart);
    QAbstractSeries* drawn = out.upper;
    if (area) {
        out.lower = new QLineSeries(chart);
        out.area = new QAreaSeries(out.upper, out.lower);
        out.area->setBrush(*area);
        out.area->setPen(pen);
        drawn = out.area;
    } else {
        out.upper->setPen(pen);
    }
    drawn->setVisible(false);
    chart->addSeries(drawn);
    drawn->attachAxis(x);
    drawn->attachAxis(out.y);
    out.dot = new QScatterSeries(chart);
    out.dot->setColor(line);
    out.dot->setBorderColor(line);
    out.dot->setMarkerSize(10);
    out.dot->setVisible(false);
    chart->addSeries(out.dot);
    out.dot->attachAxis(x);
    out.dot->attachAxis(out.y);
    return out;
}

void StudioChartParts::setValues(Line& line, const QList<double>& values) {
    const auto [lo, hi] = valueRange(values);
    // A single value is a dot in the middle of the height.
    if (values.size() == 1)
        line.y->setRange(values.first() - 1, values.first() + 1);
    else
        line.y->setRange(lo, hi);
    QAbstractSeries* drawn = line.area ? static_cast<QAbstractSeries*>(line.area) : line.upper;
    const bool dot = values.size() == 1;
    line.dot->replace(dot ? QList<QPointF>{{0, values.first()}} : QList<QPointF>{});
    line.dot->setVisible(dot);
    QList<QPointF> upper, lower;
    if (values.size() > 1) {
        upper.reserve(values.size());
        for (int i = 0; i < values.size(); ++i)
            upper.append({double(i), values[i]});
        if (line.lower) {
            lower.reserve(values.size());
            for (int i = 0; i < values.size(); ++i)
                lower.append({double(i), lo});
        }
    }
    line.upper->replace(upper);
    if (line.lower)
        line.lower->replace(lower);
    drawn->setVisible(values.size() > 1);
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
