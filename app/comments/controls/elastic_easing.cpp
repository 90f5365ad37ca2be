/*
 * Computes damped sine waves that settle on 1, as plain functions and, for out, as a QEasingCurve.
 */
#include "app/comments/controls/elastic_easing.h"

#include <cmath>
#include <numbers>

namespace halvio {

double ElasticEasing::out(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    constexpr double p = kPeriod;
    // At t = 0.2 this is 2^-2 × sin(π/2) + 1 = 1.25, well past the target.
    return std::pow(2.0, -10 * t) * std::sin((t - p / 4) * 2 * std::numbers::pi / p) + 1;
}

double ElasticEasing::inOut(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    constexpr double p = kPeriod;
    const double u = 2 * t - 1;
    const double wave = std::sin((u - p / 4) * 2 * std::numbers::pi / p);
    // Both branches reach 0.5 at u = 0, so the halves join without a jump.
    if (u < 0)
        return -0.5 * std::pow(2.0, 10 * u) * wave;
    return 0.5 * std::pow(2.0, -10 * u) * wave + 1;
}

QEasingCurve ElasticEasing::outCurve() {
    QEasingCurve curve;
    curve.setCustomType([](qreal t) -> qreal { return out(t); });
    return curve;
}

} // namespace halvio
