/*
 * Words a draft's stored time and text for the drafts list. An unreadable time is treated like a
 * missing one.
 */
#include "app/composer/drafts/drafts_rules.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<QDateTime> DraftsRules::parseTimestamp(const std::optional<QString>& timestamp) {
    if (!timestamp)
        return std::nullopt;
    // Times without a zone are the device's local time, as the composers write them.
    QDateTime at = QDateTime::fromString(*timestamp, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(*timestamp, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

QString DraftsRules::formatTimestamp(const std::optional<QString>& timestamp,
                                     const QDateTime& now) {
    const auto at = parseTimestamp(timestamp);
    if (!at)
        return u"غير محدد"_s;
    // Units are cut, not rounded: 7199 seconds give 7199 / 3600 = 1 hour. A time later than `now`
    // gives a negative count and falls into the first case.
    const qint64 seconds = at->secsTo(now);
    if (seconds < 60)
        return u"الآن"_s;
    if (seconds < 3600)
        return u"منذ %1 دقيقة"_s.arg(seconds / 60);
    if (seconds < 86400)
        return u"منذ %1 ساعة"_s.arg(seconds / 3600);
    if (seconds < 7 * 86400)
        return u"منذ %1 يوم"_s.arg(seconds / 86400);
    return at->toLocalTime().toString(u"dd/MM/yyyy"_s);
}

QString DraftsRules::preview(const QString& text) {
    if (text.size() <= kPreviewLength)
        return text;
    // The dots come on top of the limit, so a text of 51 characters comes back as 53.
    return text.left(kPreviewLength) + u"..."_s;
}

} // namespace halvio
