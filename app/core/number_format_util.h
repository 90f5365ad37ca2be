#pragma once

#include <QString>

namespace halvio {

// Numbers as the interface shows them: Eastern Arabic digits and compact counts.
class NumberFormatUtil {
public:
    // Replaces the ASCII digits by "٠".."٩"; every other character stays.
    static QString toEasternArabicDigits(const QString& text);
    // 1234 -> "١.٢ ألف", 2500000 -> "٢.٥ مليون"; below 1000 the plain number.
    static QString prettyCount(qint64 count);

private:
    static QString _format(const QString& suffix, double value);
};

} // namespace halvio
