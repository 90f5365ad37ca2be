#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvio {

// How the drafts list words a draft: its age and its shortened text.
class DraftsRules {
public:
    static constexpr int kPreviewLength = 50;

    // "غير محدد" without a valid time; "الآن", "منذ N دقيقة", "منذ N ساعة", "منذ N يوم"; from
    // seven days on the date as dd/MM/yyyy.
    static QString formatTimestamp(const std::optional<QString>& timestamp,
                                   const QDateTime& now = QDateTime::currentDateTime());
    // The stored time as a date and time; none when absent or not valid.
    static std::optional<QDateTime> parseTimestamp(const std::optional<QString>& timestamp);
    // The whole text up to 50 characters, else its first 50 and "...".
    static QString preview(const QString& text);
};

} // namespace halvio
