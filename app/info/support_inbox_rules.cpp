/*
 * Turns stored support messages into what an inbox displays: group labels, relative dates,
 * initials, one-line previews and the decision whether a sender's profile may be shown. The
 * functions keep no state between calls, and formatDate() takes the current time as an argument,
 * so its result depends on its inputs and the local time zone.
 */
#include "app/info/support_inbox_rules.h"

#include "app/info/report_issue_page.h"
#include "app/info/support_form_rules.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace halvio {

const QList<SupportInboxRules::Group>& SupportInboxRules::groups() {
    static const QList<Group> all{
        {SupportFormRules::contactKey, u"اتصل بنا"_s},
        {SupportFormRules::reportKey, u"الإبلاغ عن مشكلة"_s},
        {SupportFormRules::supportKey, u"مركز الدعم والمساعدة"_s},
        {SupportFormRules::dmcaKey, u"حقوق النشر (DMCA)"_s},
        {SupportFormRules::deleteRequestKey, u"طلب حذف الحساب والبيانات"_s},
    };
    return all;
}

QString SupportInboxRules::formatDate(const QDateTime& t, const QDateTime& now) {
    const QDateTime local = t.toLocalTime();
    const QDateTime current = now.toLocalTime();
    // Whole 24-hour periods, not calendar days; the division drops the remainder, so 23 hours 59
    // minutes give 0.
    const qint64 days = local.msecsTo(current) / (24LL * 3600 * 1000);
    const QString time = local.toString(u"HH:mm"_s);
    // Comparing the day of the month is enough, as it matters only when the times are under 24
    // hours apart.
    const bool sameDay = local.date().day() == current.date().day();
    if (days == 0 && sameDay)
        return u"اليوم "_s + time;
    // Zero periods can still cross midnight: a message from 23:50 read at 01:00 is 70 minutes old
    // but belongs to yesterday.
    if (days == 1 || days == 0)
        return u"أمس "_s + time;
    if (days < 7)
        return u"منذ "_s + QString::number(days) + u" يوم"_s;
    return local.toString(u"yyyy-MM-dd"_s);
}

QString SupportInboxRules::initial(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"?"_s;
    // A surrogate pair stays whole.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

bool SupportInboxRules::showsProfile(const SpaceMessage& message) {
    if (!message.senderId || message.senderId->isEmpty())
        return false;
    // A report can carry a sender id and still bear the anonymous name, so the name has to be
    // checked as well. On other pages that name hides nothing.
    return !(message.page == SupportFormRules::reportKey &&
             message.senderName == ReportIssuePage::anonymousName);
}

QString SupportInboxRules::preview(const QString& content) {
    QString flat = content;
    flat.replace(u'\n', u' ');
    return flat.simplified();
}

} // namespace halvio
