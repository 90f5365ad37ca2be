#include "app/studio/line_area_chart.h"

#include "app/studio/studio_chart_parts.h"
#include "platform/ui/theme_data.h"

#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

using namespace Qt::StringLiterals;

namespace halvio {

LineAreaChart::LineAreaChart(const QList<double>& series, int height, QWidget* parent)
    : QWidget(parent)
    , m_series(series) {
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
    QValueAxis* x = StudioChartParts::indexAxis(chart, int(series.size()));
    if (series.isEmpty()) {
        StudioChartParts::addSeries(chart, x, {}, primary, 2.2, area, true,
                                    StudioChartParts::gridColor(this));
        return;
    }
    StudioChartParts::addSeries(chart, x, series, primary, 2.2, area, true,
                                StudioChartParts::gridColor(this));
}

} // namespace halvio
