#pragma once

#include <QEasingCurve>

namespace halvio {

// The elastic easings the reaction controls animate with, period 0.4: both are exactly 0 at
// t = 0 and 1 at t = 1 and overshoot before settling.
class ElasticEasing {
public:
    static constexpr double kPeriod = 0.4;

    static double out(double t);
    static double inOut(double t);

    // The same functions as curves for QVariantAnimation.
    static QEasingCurve outCurve();
};

} // namespace halvio
