/*
 * Feeds labelled, coloured values to a ring scene that is created once. The constructor and
 * setSlices() store the slices and pass them on through apply(), which sends the raw values;
 * sweeps() is a separate calculation of the angles.
 */
#include "app/studio/semi_donut_chart.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Each slice gets its share of 180 degrees: values 1, 1 and 2 give 45, 45 and 90. The check for a
// zero total avoids a division by zero.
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
    : QWidget(parent)
    , m_slices(std::move(slices)) {
    setObjectName(u"semiDonutChart"_s);
    setFixedHeight(height);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_scene = charts::ChartsSystem::instance().createRing(this);
    col->addWidget(m_scene->widget());
    apply();
}

void SemiDonutChart::setSlices(const QList<AnalyticsSlice>& slices) {
    if (slices == m_slices)
        return;
    m_slices = slices;
    apply();
}

void SemiDonutChart::apply() {
    QList<charts::ChartsSystem::Slice> arcs;
    arcs.reserve(m_slices.size());
    for (const AnalyticsSlice& s : m_slices)
        arcs.append({s.label, s.value, s.color});
    m_scene->setSlices(arcs);
}

} // namespace halvio
