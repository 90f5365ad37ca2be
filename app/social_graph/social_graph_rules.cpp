/*
 * Builds display texts and a search pattern from plain values, keeping no state. Both date texts
 * parse their input through one helper and measure age in whole 86400-second days against the
 * caller's `now`, so results are repeatable.
 */
#include "app/social_graph/social_graph_rules.h"

#include "app/core/number_format_util.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace halvio::social_graph_rules {

namespace {

QDateTime parseIso(const QString& iso) {
    // The format with milliseconds is tried first, then plain ISO; if both fail, the caller
    // receives an invalid time and must test for it.
    QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(iso, Qt::ISODate);
    return t;
}

} // namespace

QString relativeTime(const QString& iso, const QDateTime& now) {
    if (iso.isEmpty())
        return {};
    const QDateTime t = parseIso(iso);
    if (!t.isValid())
        return {};
    const qint64 seconds = t.secsTo(now);
    // A time later than `now` gives negative seconds and lands here too, so clock skew never shows
    // a negative age.
    if (seconds < 60)
        return u"الآن"_s;
    if (seconds < 3600)
        return u"منذ %1 دقيقة"_s.arg(seconds / 60);
    if (seconds < 86400)
        return u"منذ %1 ساعة"_s.arg(seconds / 3600);
    const qint64 days = seconds / 86400;
    if (days < 7)
        return u"منذ %1 يوم"_s.arg(days);
    // Division drops the remainder: 20 days reads as 2 weeks.
    return u"منذ %1 أسبوع"_s.arg(days / 7);
}

QString joinDate(const QString& iso, const QDateTime& now) {
    if (iso.isEmpty())
        return u"تاريخ الانضمام غير متوفر"_s;
    const QDateTime t = parseIso(iso);
    if (!t.isValid())
        return u"تاريخ الانضمام غير صحيح"_s;
    // Elapsed time counts, not calendar dates: 47 hours gives 1, "yesterday", even if two
    // midnights have passed.
    const qint64 days = t.secsTo(now) / 86400;
    if (days <= 0)
        return u"انضم اليوم"_s;
    if (days == 1)
        return u"انضم أمس"_s;
    if (days < 7)
        return NumberFormatUtil::toEasternArabicDigits(u"انضم منذ %1 أيام"_s.arg(days));
    // Monday comes first because `dayOfWeek()` runs from 1 for Monday to 7 for Sunday; reordering
    // the list would shift every name.
    static const QStringList weekdays{u"الاثنين"_s, u"الثلاثاء"_s, u"الأربعاء"_s, u"الخميس"_s,
                                      u"الجمعة"_s,  u"السبت"_s,    u"الأحد"_s};
    static const QStringList months{u"يناير"_s,  u"فبراير"_s, u"مارس"_s,   u"أبريل"_s,
                                    u"مايو"_s,   u"يونيو"_s,  u"يوليو"_s,  u"أغسطس"_s,
                                    u"سبتمبر"_s, u"أكتوبر"_s, u"نوفمبر"_s, u"ديسمبر"_s};
    // The date is taken in UTC, so the printed day does not depend on the device's time zone.
    const QDate d = t.toUTC().date();
    return NumberFormatUtil::toEasternArabicDigits(
        u"انضم يوم %1 %2 %3 %4"_s.arg(weekdays.at(d.dayOfWeek() - 1), QString::number(d.day()),
                                      months.at(d.month() - 1), QString::number(d.year())));
}

QString badgeCount(int count) {
    if (count <= 0)
        return {};
    return count > 99 ? u"99+"_s : QString::number(count);
}

QString containsPattern(const QString& query) {
    QString escaped;
    for (const QChar c : query.trimmed()) {
        // The interface reads "*" as a wildcard and has no escape for it.
        if (c == u'*')
            continue;
        // Escaping keeps these characters literal: `a_b*` becomes `*a\_b*`, its own asterisk
        // dropped and the outer two added below.
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u"*"_s + escaped + u"*"_s;
}

} // namespace halvio::social_graph_rules
