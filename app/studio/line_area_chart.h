#pragma once

#include <QList>
#include <QWidget>

namespace halvio {

// One series as a filled line, index 0 at the left.
class LineAreaChart : public QWidget {
    Q_OBJECT
public:
    explicit LineAreaChart(const QList<double>& series, int height = 180,
                           QWidget* parent = nullptr);
    const QList<double>& series() const { return m_series; }

private:
    QList<double> m_series;
};

} // namespace halvio
