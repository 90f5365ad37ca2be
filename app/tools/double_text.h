#pragma once

#include <QString>

namespace halvio {

// Texts of doubles shared by the calculator and the tables: the shortest digits that read back
// as the same double, and a fixed number of significant digits.
class DoubleText {
public:
    // Shortest round-trip digits; positional from 1e-6 up to below 1e21, otherwise an exponent
    // form (1e+21, 1.5e-7); a positional text without a point gets ".0" (5.0, -0.0).
    // Infinities and not-a-number read "Infinity", "-Infinity" and "NaN".
    static QString shortest(double v);
    // `digits` significant digits (ties away from zero), fixed while the decimal exponent lies
    // in -6..digits-1, otherwise d.ddd…e±x; trailing zeros kept.
    static QString precision(double v, int digits);
    // Whether `text` is one of the texts the two above produce (a signed decimal, an exponent
    // form, "Infinity", "-Infinity", "NaN"); `value` gets the number.
    static bool readsAsNumber(const QString& text, double* value = nullptr);
};

} // namespace halvio
