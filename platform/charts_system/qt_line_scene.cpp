/*
 * Plots each list of numbers as points whose x is the index, on one shared index axis, with a y
 * axis per series scaled to that series alone. The constructor builds all series hidden, and
 * setValues() fills and shows them. setIndexCount() is separate: setValues() does not touch the
 * index axis. select() reads the values and y range that setValues() left on the first series, so
 * it has to be called again after those change for the cross and marker to follow.
 */
#include "platform/charts_system/qt_line_scene.h"

#include "platform/charts/chart_math.h"
#include "platform/charts_system/bare_chart_view.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

namespace halvio::charts {

QtLineScene::QtLineScene(QWidget* parent, const QList<ChartsSystem::LineStyle>& lines,
                         const std::optional<ChartsSystem::SelectionStyle>& selection)
    : m_view(new BareChartView(parent)) {
    QChart* chart = m_view->chart();
    m_x = new QValueAxis(chart);
    m_x->setVisible(false);
    chart->addAxis(m_x, Qt::AlignBottom);
    setIndexCount(0);
    // The lines come before the selection, which attaches its cross and marker to the y axis of
    // the first one.
    for (const ChartsSystem::LineStyle& style : lines)
        addLine(style);
    // Without a selection style or without lines, m_cross stays null, which select() takes as
    // nothing to do.
    if (!selection || m_lines.isEmpty())
        return;
    m_cross = new QLineSeries(chart);
    m_cross->setPen(QPen(selection->cross, selection->crossWidth));
    m_cross->setVisible(false);
    // A series has to be in the chart before an axis can be attached to it, so addSeries() comes
    // first here and for the series below.
    chart->addSeries(m_cross);
    m_cross->attachAxis(m_x);
    m_cross->attachAxis(m_lines.first().y);
    m_marker = new QScatterSeries(chart);
    m_marker->setMarkerSize(selection->markerSize);
    m_marker->setColor(selection->marker);
    m_marker->setBorderColor(selection->marker);
    m_marker->setVisible(false);
    chart->addSeries(m_marker);
    m_marker->attachAxis(m_x);
    m_marker->attachAxis(m_lines.first().y);
}

QWidget* QtLineScene::widget() {
    return m_view;
}

void QtLineScene::addLine(const ChartsSystem::LineStyle& style) {
    QChart* chart = m_view->chart();
    Line out;
    out.y = new QValueAxis(chart);
    out.y->setRange(0, 1);
    out.y->setLabelsVisible(false);
    out.y->setLineVisible(false);
    out.y->setGridLineVisible(style.grid);
    // Six ticks cut the height into five equal parts, leaving four ticks between the bottom and
    // the top one.
    out.y->setTickCount(6);
    out.y->setGridLinePen(QPen(style.gridColor, 1.0));
    out.y->setMinorGridLineVisible(false);
    // Hiding an axis hides its grid lines too, so an axis with a grid stays visible and has its
    // labels and line switched off one by one instead.
    out.y->setVisible(style.grid);
    chart->addAxis(out.y, Qt::AlignLeft);
    QPen pen(style.line, style.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    out.upper = new QLineSeries(chart);
    // The series that goes into the chart. With an area, that is the area series, and the upper
    // and lower lines only supply its edges without being added themselves.
    QAbstractSeries* drawn = out.upper;
    if (style.area) {
        out.lower = new QLineSeries(chart);
        out.area = new QAreaSeries(out.upper, out.lower);
        out.area->setBrush(*style.area);
        out.area->setPen(pen);
        drawn = out.area;
    } else {
        out.upper->setPen(pen);
    }
    drawn->setVisible(false);
    chart->addSeries(drawn);
    drawn->attachAxis(m_x);
    drawn->attachAxis(out.y);
    out.dot = new QScatterSeries(chart);
    out.dot->setColor(style.line);
    out.dot->setBorderColor(style.line);
    out.dot->setMarkerSize(10);
    out.dot->setVisible(false);
    chart->addSeries(out.dot);
    out.dot->attachAxis(m_x);
    out.dot->attachAxis(out.y);
    m_lines.append(out);
}

void QtLineScene::setIndexCount(int count) {
    const auto [from, to] = ChartMath::indexRange(count);
    m_x->setRange(from, to);
}

void QtLineScene::setValues(int index, const QList<double>& values) {
    if (index < 0 || index >= m_lines.size())
        return;
    Line& line = m_lines[index];
    line.values = values;
    // A flat list such as 4, 4, 4 gets the range 4 to 5 and so runs along the bottom edge; an
    // empty list gets 0 to 1.
    const auto [lo, hi] = ChartMath::valueRange(values);
    // A single value is a dot in the middle of the height.
    if (values.size() == 1)
        line.y->setRange(values.first() - 1, values.first() + 1);
    else
        line.y->setRange(lo, hi);
    QAbstractSeries* drawn = line.area ? static_cast<QAbstractSeries*>(line.area) : line.upper;
    const bool dot = values.size() == 1;
    // The dot sits at x 0, which is the middle of the index axis when setIndexCount() was given 1
    // and set the range to -1 to 1. For any other number of values the dot is emptied and hidden.
    line.dot->replace(dot ? QList<QPointF>{{0, values.first()}} : QList<QPointF>{});
    line.dot->setVisible(dot);
    QList<QPointF> upper, lower;
    if (values.size() > 1) {
        upper.reserve(values.size());
        for (int i = 0; i < values.size(); ++i)
            upper.append({double(i), values[i]});
        // The lower edge runs at the smallest value, which is also the bottom of the y range.
        // Values 2, 5, 3 give upper points (0, 2), (1, 5), (2, 3) and lower points all at height
        // 2.
        if (line.lower) {
            lower.reserve(values.size());
            for (int i = 0; i < values.size(); ++i)
                lower.append({double(i), lo});
        }
    }
    // With fewer than two values both lists are empty here, which clears the points of an earlier,
    // longer list.
    line.upper->replace(upper);
    if (line.lower)
        line.lower->replace(lower);
    drawn->setVisible(values.size() > 1);
}

void QtLineScene::select(std::optional<int> index) {
    if (!m_cross)
        return;
    const QList<double>& first = m_lines.first().values;
    // An index outside the stored values hides the selection just as no index does, so first[i]
    // below is always in range.
    const bool shown = index && *index >= 0 && *index < first.size();
    m_cross->setVisible(shown);
    m_marker->setVisible(shown);
    if (!shown)
        return;
    const int i = *index;
    const QValueAxis* y = m_lines.first().y;
    // With values 2, 5, 3 and index 1, the cross runs from (1, 2) to (1, 5) and the marker sits at
    // (1, 5).
    m_cross->replace({{double(i), y->min()}, {double(i), y->max()}});
    m_marker->replace({{double(i), first[i]}});
}

QRectF QtLineScene::plotArea() const {
    return m_view->chart()->plotArea();
}

// A graphics view receives its mouse events through its viewport, so an event filter for taps
// belongs there and not on the view.
QWidget* QtLineScene::tapSurface() {
    return m_view->viewport();
}

} // namespace halvio::charts
