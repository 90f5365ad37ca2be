/*
 * Converts doubles to text and back with the standard to_chars and from_chars, without using the
 * locale. Both formatters take the scientific form of the absolute value, split it into bare
 * digits and a decimal exponent, then place the point, zeros and sign themselves. readsAsNumber()
 * goes the other way and lets callers tell a number from other text, such as the calculator's
 * error word.
 */
#include "app/tools/double_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Scientific digits of |v| ("d.ddde±x" from to_chars) split into the digit string and the
// decimal exponent of its first digit.
void splitScientific(const char* begin, const char* end, std::string* digits, int* exponent) {
    digits->clear();
    const char* p = begin;
    for (; p != end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits->push_back(*p);
    int e = 0;
    if (p != end) {
        const char* q = p + 1;
        if (q != end && *q == '+')
            ++q;
        // from_chars refuses a leading plus, which to_chars writes for exponents of zero and
        // above, so the plus is skipped first.
        std::from_chars(q, end, e);
    }
    *exponent = e;
}

// Called for non-finite values only. Not-a-number is tested first because its comparison with zero
// is false and it would read as Infinity.
QString special(double v) {
    if (std::isnan(v))
        return u"NaN"_s;
    return v < 0 ? u"-Infinity"_s : u"Infinity"_s;
}

} // namespace

QString DoubleText::shortest(double v) {
    if (!std::isfinite(v))
        return special(v);
    // signbit also sees the sign of negative zero, which v < 0 would miss.
    const bool negative = std::signbit(v);
    const double a = std::fabs(v);
    std::string out = negative ? "-" : "";
    if (a == 0)
        return QString::fromLatin1(out + "0.0");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    std::string digits;
    int e = 0;
    splitScientific(buf, r.ptr, &digits, &e);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int n = int(digits.size());
    if (a >= 1e-6 && a < 1e21) {
        // 1500 has the digits 15 and exponent 3: the whole part is padded to 1500 and the fraction
        // becomes 0, giving 1500.0. For 12.5 the digits 125 with exponent 1 split into 12 and 5.
        if (e >= 0) {
            std::string whole = digits.substr(0, std::min(n, e + 1));
            whole.append(std::max(0, e + 1 - n), '0');
            const std::string fraction = n > e + 1 ? digits.substr(e + 1) : std::string("0");
            out += whole + "." + fraction;
        } else {
            // 0.00025 has exponent -4, so three zeros stand between the point and the digits 25.
            out += "0." + std::string(-e - 1, '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (n > 1)
            out += "." + digits.substr(1);
        out += e < 0 ? "e-" : "e+";
        // Writing the exponent from the integer drops the padding of to_chars: 1.5e-07 comes out
        // as 1.5e-7.
        out += std::to_string(std::abs(e));
    }
    return QString::fromLatin1(out);
}

QString DoubleText::precision(double v, int digitsWanted) {
    if (!std::isfinite(v))
        return special(v);
    const bool negative = std::signbit(v);
    const double a = std::fabs(v);
    std::string digits;
    int e = 0;
    if (a == 0) {
        digits.assign(digitsWanted, '0');
    } else {
        // Enough digits to see an exact tie at the first dropped digit: to_chars rounds a tie
        // to even, the displayed form rounds it away from zero.
        char buf[128];
        // The buffer must hold the first digit, the point, digitsWanted + 30 decimals and an
        // exponent of up to five characters, so digitsWanted can be at most 91.
        const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific,
                                     digitsWanted + 30);
        std::string all;
        splitScientific(buf, r.ptr, &all, &e);
        digits = all.substr(0, digitsWanted);
        const std::string rest = all.substr(digitsWanted);
        // Half or more (an exact half included) goes away from zero.
        if (rest[0] >= '5') {
            // The carry runs left through the nines. 99.96875 at three digits starts as 999 with 6
            // dropped; all three turn to 0, a 1 goes in front, the extra last digit is removed and
            // the exponent rises from 1 to 2, giving 100.
            int i = digitsWanted - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++e;
            }
        }
    }
    std::string out = negative ? "-" : "";
    // Tested after rounding, since a carry may have raised the exponent. With 12 digits, 1234.5
    // becomes 1234.50000000.
    if (e >= -6 && e < digitsWanted) {
        if (e >= 0) {
            out += digits.substr(0, e + 1);
            if (e + 1 < digitsWanted)
                out += "." + digits.substr(e + 1);
        } else {
            out += "0." + std::string(-e - 1, '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digitsWanted > 1)
            out += "." + digits.substr(1);
        out += e < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(e));
    }
    return QString::fromLatin1(out);
}

bool DoubleText::readsAsNumber(const QString& text, double* value) {
    double v = 0;
    bool ok = false;
    if (text == u"Infinity"_s) {
        v = HUGE_VAL, ok = true;
    } else if (text == u"-Infinity"_s) {
        v = -HUGE_VAL, ok = true;
    } else if (text == u"NaN"_s) {
        v = std::nan(""), ok = true;
    } else if (!text.isEmpty()) {
        const QByteArray latin = text.toLatin1();
        const char* b = latin.constData();
        const char* end = b + latin.size();
        // from_chars takes no leading "+"; our own texts never carry one.
        const auto r = std::from_chars(b, end, v);
        // The whole text must be consumed, so 1.5x fails, as does a value outside the range of
        // double. A leading point is refused because neither formatter writes one.
        ok = r.ec == std::errc() && r.ptr == end && text.at(0) != u'.' && !text.contains(u' ');
    }
    // On failure the caller's variable keeps its earlier value.
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace halvio
