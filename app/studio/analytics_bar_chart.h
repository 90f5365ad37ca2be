#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace halvio {

// Vertical bars side by side, one of them in the full primary colour, each with its label.
class AnalyticsBarChart : public QWidget {
    Q_OBJECT
public:
    AnalyticsBarChart(QList<double> values, QStringList labels, int height,
                      std::optional<int> highlighted, QWidget* parent = nullptr);
    std::optional<int> highlighted() const { return m_highlighted; }
    const QList<double>& values() const { return m_values; }

private:
    QList<double> m_values;
    std::optional<int> m_highlighted;
};

} // namespace halvio
