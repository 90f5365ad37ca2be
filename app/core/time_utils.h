#pragma once

#include <QDateTime>
#include <QString>

namespace halvio {

// "منذ ٣ ساعات": how long ago `time` was, in Arabic with Eastern Arabic digits. A time after
// `now` counts as now.
QString formatRelativeTime(const QDateTime& time,
                           const QDateTime& now = QDateTime::currentDateTimeUtc());

// "٣ س": the short age used in post headers.
QString formatShortTime(const QDateTime& time,
                        const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace halvio
