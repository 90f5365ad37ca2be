#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvio {

// The period choices of the studio dashboard, in chip order.
enum class AnalyticsRangePreset { days7, days28, days60, days365, custom };

// A period as the date-range picker gives it: local start and end.
struct AnalyticsPeriod {
    QDateTime start;
    QDateTime end;
    // The end is the last instant of its day (a picked range): its text carries the
    // microseconds the millisecond clock cannot hold.
    bool endsAtDayEnd = false;

    bool operator==(const AnalyticsPeriod&) const = default;
};

// A picked range of whole local days.
struct AnalyticsDayRange {
    QDate first;
    QDate last;
    bool operator==(const AnalyticsDayRange&) const = default;
};

} // namespace halvio
