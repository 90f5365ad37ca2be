#include "app/studio/semi_donut_chart.h"

#include "app/studio/studio_chart_parts.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

QList<double> SemiDonutChart::sweeps(const QList<AnalyticsSlice>& slices) {
    double total = 0;
    for (const AnalyticsSlice& s : slices)
        total += s.value;
    QList<double> out;
    for (const AnalyticsSlice& s : slices)
        out.append(total == 0 ? 0 : s.value / total * 180.0);
    return out;
}

SemiDonutChart::SemiDonutChart(QList<AnalyticsSlice> slices, int height, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"semiDonutChart"_s);
    setFixedHeight(height);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_view = StudioChartParts::bareView(this);
    col->addWidget(m_view);
    auto* pie = new QPieSeries(m_view->chart());
    // From the left end over the top to the right end.
    pie->setPieStartAngle(-90);
    pie->setPieEndAngle(90);
    pie->setHoleSize(0.7);
    pie->setPieSize(1.0);
    for (const AnalyticsSlice& s : slices) {
        QPieSlice* slice = pie->append(s.label, std::max(0.0, s.value));
        slice->setColor(s.color);
        slice->setBorderColor(s.color);
        slice->setLabelVisible(false);
    }
    m_view->chart()->addSeries(pie);
    m_view->installEventFilter(this);
}

bool SemiDonutChart::eventFilter(QObject* watched, QEvent* event) {
    // The view lays its chart out on its own resize; the ring is placed after that.
    if (watched == m_view && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { placeRing(); });
    return QWidget::eventFilter(watched, event);
}

void SemiDonutChart::placeRing() {
    // The ring's circle: as wide as the box, centred on its bottom edge.
    const double w = m_view->width(), h = m_view->height();
    const double d = std::min(w, 2 * h);
    m_view->chart()->setPlotArea(QRectF((w - d) / 2, h - d / 2, d, d));
}

} // namespace halvio
