/*
 * Holds the stateless rules shared by the job screens: stored keys become icons, labels and
 * colours, dates and amounts become text, and typed input is checked and parsed. Unknown keys do
 * not fail: icons and colours fall back to a general one, and labels return the key itself.
 */
#include "app/charity_jobs/jobs/jobs_rules.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

// Converts to local time before taking the date, so 22:30 UTC on 5 March shows as 6/3 in a zone
// four hours ahead. Day and month are not padded.
QString JobsRules::formatDate(const QDateTime& time) {
    const QDate d = time.toLocalTime().date();
    return QString::number(d.day()) + u'/' + QString::number(d.month()) + u'/' +
           QString::number(d.year());
}

// Only listed names pass; a new category icon has to be added here or it shows as "work".
QString JobsRules::categoryIcon(const QString& key) {
    static const QStringList known{u"computer"_s,        u"trending_up"_s,    u"account_balance"_s,
                                   u"engineering"_s,     u"local_hospital"_s, u"school"_s,
                                   u"design_services"_s, u"room_service"_s,   u"local_shipping"_s};
    return known.contains(key) ? key : u"work"_s;
}

QString JobsRules::contactTypeIcon(const QString& type) {
    if (type == u"job_offer")
        return u"work"_s;
    if (type == u"collaboration")
        return u"handshake"_s;
    if (type == u"networking")
        return u"people"_s;
    return u"message"_s;
}

QString JobsRules::contactTypeLabel(const QString& type) {
    if (type == u"job_offer")
        return u"عرض عمل"_s;
    if (type == u"collaboration")
        return u"تعاون"_s;
    if (type == u"networking")
        return u"تواصل مهني"_s;
    if (type == u"other")
        return u"أخرى"_s;
    return type;
}

QString JobsRules::statusLabel(const QString& status) {
    if (status == u"pending")
        return u"في الانتظار"_s;
    if (status == u"accepted")
        return u"مقبول"_s;
    if (status == u"declined")
        return u"مرفوض"_s;
    if (status == u"expired")
        return u"منتهي الصلاحية"_s;
    return status;
}

QColor JobsRules::statusColor(const QString& status) {
    if (status == u"pending")
        return QColor(QRgb(0xFF9800));
    if (status == u"accepted")
        return QColor(QRgb(0x4CAF50));
    if (status == u"declined")
        return QColor(QRgb(0xF44336));
    if (status == u"expired")
        return QColor(QRgb(0x9E9E9E));
    return QColor(QRgb(0x2196F3));
}

// Whole amounts below 1e15 get one decimal, others up to 15 significant digits: 5000 gives
// "5000.0", 1234.56 stays "1234.56" and 1e15 becomes "1e+15".
QString JobsRules::plainDecimal(double amount) {
    if (std::isfinite(amount) && std::trunc(amount) == amount && std::fabs(amount) < 1e15)
        return QString::number(amount, 'f', 1);
    return QString::number(amount, 'g', 15);
}

// Tells blank from wrong: blank text gives no value with invalid false, "12a" gives no value with
// invalid true, and "12.5" gives 12.5. The invalid pointer is written at once and must not be
// null.
std::optional<double> JobsRules::parseAmount(const QString& text, bool* invalid) {
    *invalid = false;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression number(
        u"^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"_s);
    bool ok = false;
    const double v = number.match(t).hasMatch() ? t.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(v)) {
        *invalid = true;
        return std::nullopt;
    }
    return v;
}

// Three digits at most, so toInt cannot overflow: "007" gives 7, while "-1" and "1000" give no
// value, just like blank text.
std::optional<int> JobsRules::parseYears(const QString& text) {
    static const QRegularExpression digits(u"^[0-9]{1,3}$"_s);
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

// Wants one @ with text on both sides. Commas and semicolons, which separate recipients, are
// refused, as are the ? and & that delimit the fields of a mailto link.
bool JobsRules::isSingleAddress(const QString& email) {
    static const QRegularExpression address(u"^[^\\s?&@,;:<>\"/\\\\]+@[^\\s?&@,;:<>\"/\\\\]+$"_s);
    return address.match(email).hasMatch();
}

// The address goes into the link unencoded, so it is checked first; a refused one gives an empty
// URL.
QUrl JobsRules::mailLink(const QString& email, const QString& fullName) {
    const QString address = email.trimmed();
    if (!isSingleAddress(address))
        return {};
    const QString body = u"مرحباً "_s + fullName +
                         u"،\n\nأنا مهتم بملفك المهني وأود مناقشة فرصة "
                         u"عمل معك.\n\nشكراً لك."_s;
    // Encoding keeps the text inside its field: "A & B" becomes "A%20%26%20B", where a bare &
    // would end the body early.
    const auto encode = [](const QString& v) {
        return QString::fromLatin1(QUrl::toPercentEncoding(v));
    };
    const QString text = u"mailto:"_s + address + u"?subject="_s +
                         encode(u"فرصة عمل من تطبيق هالفيو"_s) + u"&body="_s + encode(body);
    return QUrl(text, QUrl::StrictMode);
}

} // namespace halvio::jobs
