#pragma once

#include "platform/charts/charts_system.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace halvio {

// One series as a filled line, index 0 at the left; new values move the points of the scene
// built once.
class LineAreaChart : public QWidget {
    Q_OBJECT

public:
    explicit LineAreaChart(const QList<double>& series, int height = 180,
                           QWidget* parent = nullptr);

    const QList<double>& series() const { return m_series; }
    void setSeries(const QList<double>& series);

private:
    void apply();

    QList<double> m_series;
    std::unique_ptr<charts::ChartsSystem::LineScene> m_scene;
};

} // namespace halvio
