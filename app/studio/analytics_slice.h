#pragma once

#include <QColor>
#include <QString>

namespace halvio {

// One share of a breakdown: its label, its percentage (0 to 100) and its colour.
struct AnalyticsSlice {
    QString label;
    double value = 0;
    QColor color;
    bool operator==(const AnalyticsSlice&) const = default;
};

} // namespace halvio
