#pragma once

#include "platform/charts/charts_system.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace halvio {

// Vertical bars side by side, one of them in the full primary colour, each with its label. New
// values of as many bars change the bars and labels in place.
class AnalyticsBarChart : public QWidget {
    Q_OBJECT
public:
    AnalyticsBarChart(QList<double> values, QStringList labels, int height,
                      std::optional<int> highlighted, QWidget* parent = nullptr);
    std::optional<int> highlighted() const { return m_highlighted; }
    const QList<double>& values() const { return m_values; }
    // `values` holds as many bars as the chart was built with.
    void setValues(QList<double> values, std::optional<int> highlighted);

private:
    void apply();

    QList<double> m_values;
    std::optional<int> m_highlighted;
    std::unique_ptr<charts::ChartsSystem::BarScene> m_scene;
};

} // namespace halvio
