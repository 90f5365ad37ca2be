/*
 * Draws one series as a filled line in a scene that is created once and then only given new
 * points. The constructor and setSeries() both store the series and hand it over through apply().
 */
#include "app/studio/line_area_chart.h"

#include "app/studio/studio_chart_parts.h"
#include "platform/ui/theme_data.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

LineAreaChart::LineAreaChart(const QList<double>& series, int height, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"lineAreaChart"_s);
    setFixedHeight(height);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    const QColor primary = ThemeData::of(this).colors.primary;
    QColor area = primary;
    area.setAlphaF(0.16);
    const QList<charts::ChartsSystem::LineStyle> lines{
        {primary, 2.2, area, true, StudioChartParts::gridColor(this)}};
    m_scene = charts::ChartsSystem::instance().createLines(this, lines, std::nullopt);
    col->addWidget(m_scene->widget());
    m_series = series;
    // Called directly because setSeries() would return early for an empty series, which equals the
    // initial m_series.
    apply();
}

void LineAreaChart::setSeries(const QList<double>& series) {
    if (series == m_series)
        return;
    m_series = series;
    apply();
}

void LineAreaChart::apply() {
    m_scene->setIndexCount(int(m_series.size()));
    m_scene->setValues(0, m_series);
}

} // namespace halvio
