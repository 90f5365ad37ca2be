#pragma once

#include <QColor>
#include <QFrame>

#include <optional>

class QLabel;

namespace halvio {

class DeltaPill;

// One key figure: its title, its formatted value and, when given, its change.
class MetricCard : public QFrame {
    Q_OBJECT
public:
    MetricCard(const QString& title, const QString& value, std::optional<double> change,
               std::optional<QColor> accent, QWidget* parent = nullptr,
               const QString& objectName = QStringLiteral("metricCard"));
    // Another period's figures in the same card.
    void setFigures(const QString& value, std::optional<double> change);

private:
    QLabel* m_figure = nullptr;
    DeltaPill* m_pill = nullptr;
};

} // namespace halvio
