#pragma once

#include "platform/charts/charts_system.h"

#include <QObject>

QT_BEGIN_NAMESPACE
class QPieSeries;
QT_END_NAMESPACE

namespace halvio::charts {

class BareChartView;

// The half ring on Qt Charts: a pie from the left end over the top to the right end, placed
// on the bottom edge of its view at each resize; new slices change its arcs in place.
class QtRingScene : public QObject, public ChartsSystem::RingScene {
public:
    explicit QtRingScene(QWidget* parent);

    QWidget* widget() override;
    void setSlices(const QList<ChartsSystem::Slice>& slices) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeRing();

    BareChartView* m_view;
    QPieSeries* m_pie = nullptr;
};

} // namespace halvio::charts
