#include "app/core/number_format_util.h"

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

QString NumberFormatUtil::toEasternArabicDigits(const QString& text) {
    static const char16_t digits[] = u"٠١٢٣٤٥٦٧٨٩";
    QString out = text;
    for (int d = 0; d <= 9; ++d)
        out.replace(QChar(u'0' + d), QChar(digits[d]));
    return out;
}

QString NumberFormatUtil::prettyCount(qint64 count) {
    if (count >= 1'000'000'000)
        return _format(u" مليار"_s, count / 1'000'000'000.0);
    if (count >= 1'000'000)
        return _format(u" مليون"_s, count / 1'000'000.0);
    if (count >= 1000)
        return _format(u" ألف"_s, count / 1000.0);
    return toEasternArabicDigits(QString::number(count));
}

QString NumberFormatUtil::_format(const QString& suffix, double value) {
    QString written;
    if (value == std::round(value)) {
        written = QString::number(static_cast<qint64>(std::round(value)));
    } else {
        // One decimal from the exact binary value; an exact half goes to the larger tenth,
        // which correctly rounded output (half to even) would not do. Only odd quarters
        // (1.25, 0.75, ...) are exact halves of a tenth in binary.
        if (std::fmod(value * 4.0, 2.0) == 1.0) {
            written = QString::number((std::floor(value * 10.0) + 1.0) / 10.0, 'f', 1);
        } else {
            char buffer[64];
            const auto result =
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
            written = QString::fromLatin1(buffer, result.ptr - buffer);
        }
    }
    return toEasternArabicDigits(written) + suffix;
}

} // namespace halvio
