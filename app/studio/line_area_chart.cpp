#include "app/studio/line_area_chart.h"

#include "platform/ui/theme_data.h"

#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

using namespace Qt::StringLiterals;

namespace halvio {

LineAreaChart::LineAreaChart(const QList<double>& series, int height, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"lineAreaChart"_s);
    setFixedHeight(height);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    QChartView* view = StudioChartParts::bareView(this);
    col->addWidget(view);
    QChart* chart = view->chart();
    const QColor primary = ThemeData::of(this).colors.primary;
    QColor area = primary;
    area.setAlphaF(0.16);
    m_x = StudioChartParts::indexAxis(chart);
    m_line = StudioChartParts::addLine(chart, m_x, primary, 2.2, area, true,
                                       StudioChartParts::gridColor(this));
    m_series = series;
    apply();
}

void LineAreaChart::setSeries(const QList<double>& series) {
    if (series == m_series)
        return;
    m_series = series;
    apply();
}

void LineAreaChart::apply() {
    StudioChartParts::setIndexCount(m_x, int(m_series.size()));
    StudioChartParts::setValues(m_line, m_series);
}

} // namespace halvio
