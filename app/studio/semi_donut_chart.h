#pragma once

#include "app/studio/analytics_slice.h"
#include "platform/charts/charts_system.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace halvio {

// The upper half of a ring, one arc per slice from the left end over the top; new slices
// change the ring's arcs in place.
class SemiDonutChart : public QWidget {
    Q_OBJECT

public:
    explicit SemiDonutChart(QList<AnalyticsSlice> slices, int height = 150,
                            QWidget* parent = nullptr);

    void setSlices(const QList<AnalyticsSlice>& slices);
    // Each slice's sweep in degrees (0 for all when the values sum to 0).
    static QList<double> sweeps(const QList<AnalyticsSlice>& slices);

private:
    void apply();

    std::unique_ptr<charts::ChartsSystem::RingScene> m_scene;
    QList<AnalyticsSlice> m_slices;
};

} // namespace halvio
