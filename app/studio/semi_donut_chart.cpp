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
    m_pie = new QPieSeries(m_view->chart());
    // From the left end over the top to the right end.
    m_pie->setPieStartAngle(-90);
    m_pie->setPieEndAngle(90);
    m_pie->setHoleSize(0.7);
    m_pie->setPieSize(1.0);
    m_view->chart()->addSeries(m_pie);
    setSlices(slices);
    m_view->installEventFilter(this);
}

void SemiDonutChart::setSlices(const QList<AnalyticsSlice>& slices) {
    if (slices == m_slices && m_pie->count() == slices.size())
        return;
    m_slices = slices;
    // Arcs of a list as long as before are changed in place.
    while (m_pie->count() > slices.size())
        m_pie->remove(m_pie->slices().last());
    for (int i = 0; i < slices.size(); ++i) {
        const AnalyticsSlice& s = slices[i];
        QPieSlice* slice = i < m_pie->count() ? m_pie->slices().at(i) : m_pie->append(s.label, 0);
        slice->setLabel(s.label);
        slice->setValue(std::max(0.0, s.value));
        slice->setColor(s.color);
        slice->setBorderColor(s.color);
        slice->setLabelVisible(false);
    }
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
