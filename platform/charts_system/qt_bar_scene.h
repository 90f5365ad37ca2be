#pragma once

#include "platform/charts/charts_system.h"

QT_BEGIN_NAMESPACE
class QBarSet;
class QValueAxis;
QT_END_NAMESPACE

namespace halvio::charts {

class BareChartView;

// The bars on Qt Charts: two stacked sets, every bar in the normal colour but the highlighted
// one; new values change the bars in place.
class QtBarScene : public ChartsSystem::BarScene {
public:
    QtBarScene(QWidget* parent, int bars, const QColor& normal, const QColor& strong);

    QWidget* widget() override;
    void setValues(const QList<double>& values, std::optional<int> highlighted) override;

private:
    BareChartView* m_view;
    QBarSet* m_normal = nullptr;
    QBarSet* m_strong = nullptr;
    QValueAxis* m_y = nullptr;
};

} // namespace halvio::charts
