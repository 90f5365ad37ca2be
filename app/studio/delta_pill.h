#pragma once

#include <QWidget>

namespace halvio {

// One change against the previous period: a rise (0 included) in green with "+", a fall in red.
class DeltaPill : public QWidget {
    Q_OBJECT
public:
    explicit DeltaPill(double change, QWidget* parent = nullptr);

    static QString text(double change);
    static bool rises(double change) { return change >= 0; }
    static QColor colorOf(double change);
};

} // namespace halvio
