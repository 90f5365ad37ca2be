/*
 * Shows one bar in a second colour by splitting the values over two stacked sets. At each index
 * one set holds the value and the other 0, so the stack is as tall as the value and has a single
 * colour. The constructor fixes the number of bars by appending zeros, and setValues() only
 * replaces them.
 */
#include "platform/charts_system/qt_bar_scene.h"

#include "platform/charts_system/bare_chart_view.h"

#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace halvio::charts {

QtBarScene::QtBarScene(QWidget* parent, int bars, const QColor& normal, const QColor& strong)
    : m_view(new BareChartView(parent)) {
    QChart* chart = m_view->chart();
    m_normal = new QBarSet(QString(), chart);
    m_strong = new QBarSet(QString(), chart);
    m_normal->setColor(normal);
    m_normal->setBorderColor(normal);
    m_strong->setColor(strong);
    m_strong->setBorderColor(strong);
    for (int i = 0; i < bars; ++i) {
        m_normal->append(0);
        m_strong->append(0);
    }
    auto* series = new QStackedBarSeries(chart);
    series->append(m_normal);
    series->append(m_strong);
    series->setBarWidth(0.7);
    chart->addSeries(series);
    m_y = new QValueAxis(chart);
    m_y->setVisible(false);
    chart->addAxis(m_y, Qt::AlignLeft);
    series->attachAxis(m_y);
}

QWidget* QtBarScene::widget() {
    return m_view;
}

void QtBarScene::setValues(const QList<double>& values, std::optional<int> highlighted) {
    // The smaller count bounds the loop, so replace() never gets an index beyond the zeros
    // appended in the constructor.
    const int bars = std::min(int(values.size()), int(m_normal->count()));
    for (int i = 0; i < bars; ++i) {
        // With values 3, 5, 2 and index 1 highlighted, the normal set becomes 3, 0, 2 and the
        // strong set 0, 5, 0.
        const bool on = highlighted && *highlighted == i;
        m_normal->replace(i, on ? 0 : values[i]);
        m_strong->replace(i, on ? values[i] : 0);
    }
    // An empty list has no largest element to dereference, hence the test. A maximum of 0 gives
    // the axis 0 to 1, so its range never collapses.
    const double max = values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
    m_y->setRange(0, max > 0 ? max : 1);
}

} // namespace halvio::charts
