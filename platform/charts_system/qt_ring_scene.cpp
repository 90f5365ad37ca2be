#include "platform/charts_system/qt_ring_scene.h"

#include "platform/charts_system/bare_chart_view.h"

#include <QEvent>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QPieSeries>

#include <algorithm>

namespace halvio::charts {

QtRingScene::QtRingScene(QWidget* parent)
    : m_view(new BareChartView(parent)) {
    m_pie = new QPieSeries(m_view->chart());
    m_pie->setPieStartAngle(-90);
    m_pie->setPieEndAngle(90);
    m_pie->setHoleSize(0.7);
    m_pie->setPieSize(1.0);
    m_view->chart()->addSeries(m_pie);
    m_view->installEventFilter(this);
}

QWidget* QtRingScene::widget() {
    return m_view;
}

void QtRingScene::setSlices(const QList<ChartsSystem::Slice>& slices) {
    // Arcs of a list as long as before are changed in place.
    while (m_pie->count() > slices.size())
        m_pie->remove(m_pie->slices().last());
    for (int i = 0; i < slices.size(); ++i) {
        const ChartsSystem::Slice& s = slices[i];
        QPieSlice* slice = i < m_pie->count() ? m_pie->slices().at(i) : m_pie->append(s.label, 0);
        slice->setLabel(s.label);
        slice->setValue(std::max(0.0, s.value));
        slice->setColor(s.color);
        slice->setBorderColor(s.color);
        slice->setLabelVisible(false);
    }
}

bool QtRingScene::eventFilter(QObject* watched, QEvent* event) {
    // The view lays its chart out on its own resize; the ring is placed after that.
    if (watched == m_view && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { placeRing(); });
    return QObject::eventFilter(watched, event);
}

void QtRingScene::placeRing() {
    // The ring's circle: as wide as the box, centred on its bottom edge.
    const double w = m_view->width(), h = m_view->height();
    const double d = std::min(w, 2 * h);
    m_view->chart()->setPlotArea(QRectF((w - d) / 2, h - d / 2, d, d));
}

} // namespace halvio::charts
