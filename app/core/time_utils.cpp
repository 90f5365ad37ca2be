#include "app/core/time_utils.h"

#include "app/core/number_format_util.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

struct Elapsed {
    qint64 seconds;
    qint64 minutes;
    qint64 hours;
    qint64 days;
    qint64 weeks;
    qint64 months;
    qint64 years;
};

Elapsed elapsedBetween(const QDateTime& time, const QDateTime& now) {
    // Only the span counts, so the zones of the two instants play no part.
    qint64 micros = time.msecsTo(now) * 1000;
    if (micros < 0)
        micros = 0;
    Elapsed e{};
    e.seconds = micros / 1'000'000;
    e.minutes = micros / 60'000'000;
    e.hours = micros / 3'600'000'000LL;
    e.days = micros / 86'400'000'000LL;
    e.weeks = static_cast<qint64>(std::floor(e.days / 7.0));
    e.months = static_cast<qint64>(std::floor(e.days / 30.0));
    e.years = static_cast<qint64>(std::floor(e.days / 365.0));
    return e;
}

QString ago(qint64 n, const QString& unit) {
    return u"منذ "_s + NumberFormatUtil::toEasternArabicDigits(QString::number(n)) + u' ' + unit;
}

} // namespace

QString formatRelativeTime(const QDateTime& time, const QDateTime& now) {
    const Elapsed e = elapsedBetween(time, now);
    if (e.seconds < 10)
        return u"الآن"_s;
    if (e.seconds < 60)
        return ago(e.seconds, u"ثانية"_s);
    if (e.minutes == 1)
        return u"منذ دقيقة واحدة"_s;
    if (e.minutes < 60)
        return ago(e.minutes, u"دقائق"_s);
    if (e.hours == 1)
        return u"منذ ساعة واحدة"_s;
    if (e.hours < 24)
        return ago(e.hours, u"ساعات"_s);
    if (e.days == 1)
        return u"منذ يوم واحد"_s;
    if (e.days < 7)
        return ago(e.days, u"أيام"_s);
    if (e.days < 30)
        return e.weeks == 1 ? u"منذ أسبوع"_s : ago(e.weeks, u"أسابيع"_s);
    if (e.days < 365)
        return e.months == 1 ? u"منذ شهر"_s : ago(e.months, u"أشهر"_s);
    return e.years == 1 ? u"منذ سنة"_s : ago(e.years, u"سنوات"_s);
}

QString formatShortTime(const QDateTime& time, const QDateTime& now) {
    const Elapsed e = elapsedBetween(time, now);
    QString text;
    if (e.seconds < 60)
        text = QString::number(e.seconds) + u" ث"_s;
    else if (e.minutes < 60)
        text = QString::number(e.minutes) + u" د"_s;
    else if (e.hours < 24)
        text = QString::number(e.hours) + u" س"_s;
    else if (e.days < 7)
        text = QString::number(e.days) + u" ي"_s;
    else if (e.days < 30)
        text = QString::number(e.weeks) + u" أسبوع"_s;
    else if (e.days < 365)
        text = QString::number(e.months) + u" شهر"_s;
    else
        text = QString::number(e.years) + u" سنة"_s;
    return NumberFormatUtil::toEasternArabicDigits(text);
}

} // namespace halvio
