#pragma once

#include <QColor>
#include <QFrame>

#include <optional>

namespace halvio {

// One key figure: its title, its formatted value and, when given, its change.
class MetricCard : public QFrame {
    Q_OBJECT
public:
    MetricCard(const QString& title, const QString& value, std::optional<double> change,
               std::optional<QColor> accent, QWidget* parent = nullptr,
               const QString& objectName = QStringLiteral("metricCard"));
};

} // namespace halvio
