#pragma once

#include "app/studio/studio_chart_parts.h"

#include <QList>
#include <QWidget>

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
    QValueAxis* m_x = nullptr;
    StudioChartParts::Line m_line;
};

} // namespace halvio
