#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace halvio {

// One change against the previous period: a rise (0 included) in green with "+", a fall in red.
class DeltaPill : public QWidget {
    Q_OBJECT
public:
    explicit DeltaPill(double change, QWidget* parent = nullptr);
    // Another change, drawn in place.
    void setChange(double change);

    static QString text(double change);
    static bool rises(double change) { return change >= 0; }
    static QColor colorOf(double change);

private:
    QLabel* m_arrow = nullptr;
    QLabel* m_label = nullptr;
    std::optional<double> m_change;
};

} // namespace halvio
