/*
 * Checks and formats listing and message data without keeping any state between calls. The problem
 * functions return the Arabic text of the first rule broken, or an empty string, so callers test
 * for emptiness. Listing checks reuse isPhoneNumber, and both share texts draw on the listing's
 * own formatters and the entryOf names.
 */
#include "app/real_estate/property_rules.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio::property_rules {

std::optional<double> parseNumber(const QString& text) {
    static const QRegularExpression number(
        u"^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"_s);
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "1e999" fits the pattern but is beyond a double, so it ends here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool isPhoneNumber(const QString& text) {
    static const QRegularExpression phone(u"^\\+?[0-9]{3,20}$"_s);
    return phone.match(text).hasMatch();
}

// Lengths count UTF-16 units of the untrimmed text, so most emoji count as two. Absent area and
// contact numbers are skipped, but a number that is present and empty fails.
QString listingProblem(const RealEstateProperty& p) {
    if (p.title.trimmed().isEmpty())
        return u"العنوان مطلوب"_s;
    if (p.title.size() > kMaxTitle)
        return u"العنوان طويل جداً: %1 حرف على الأكثر"_s.arg(kMaxTitle);
    if (p.description.size() > kMaxDescription)
        return u"الوصف طويل جداً: %1 حرف على الأكثر"_s.arg(kMaxDescription);
    // NaN compares false with everything and would slip through the range tests, hence isfinite
    // first.
    if (!std::isfinite(p.price) || p.price < 0 || p.price >= 1e15)
        return u"السعر غير صالح: أدخل رقماً موجباً"_s;
    if (p.area && (!std::isfinite(*p.area) || *p.area < 0 || *p.area >= 1e9))
        return u"المساحة غير صالحة"_s;
    if (p.contactPhone && !isPhoneNumber(*p.contactPhone))
        return u"رقم الهاتف غير صالح: أرقام فقط مع + في البداية"_s;
    if (p.contactWhatsapp && !isPhoneNumber(*p.contactWhatsapp))
        return u"رقم الواتساب غير صالح: أرقام فقط مع + في البداية"_s;
    for (const int count : {p.bedrooms, p.bathrooms, p.floors, p.parkingSpaces})
        if (count < 0 || count > 1000)
            return u"عدد غير صالح"_s;
    return {};
}

QString messageProblem(const QString& text) {
    if (text.isEmpty())
        return u"الرسالة فارغة"_s;
    if (text.size() > kMaxMessage)
        return u"الرسالة طويلة جداً: %1 حرف على الأكثر"_s.arg(kMaxMessage);
    return {};
}

QString messageTime(const QDateTime& createdAt) {
    return createdAt.toLocalTime().toString(u"HH:mm"_s);
}

// Dropping the base's trailing slashes leaves exactly one before the digits: "base//" with "+12
// 34" gives "base/1234".
QString whatsappUrl(const QString& base, const QString& number) {
    QString digits;
    for (const QChar c : number)
        if (c >= u'0' && c <= u'9')
            digits += c;
    QString b = base;
    while (b.endsWith(u'/'))
        b.chop(1);
    return b + u'/' + digits;
}

// Each item becomes one line, so the empty items are the blank lines between the blocks.
QString detailsShareText(const RealEstateProperty& p) {
    const QStringList lines{u"🏠 "_s + p.title,
                            {},
                            entryOf(p.purpose).arabic + u" - "_s + entryOf(p.propertyType).arabic,
                            u"💰 "_s + p.getFormattedPrice(),
                            u"📍 "_s + p.getFullAddress(),
                            {},
                            p.description,
                            {},
                            u"  تطبيق هالفيو - منصة العقارات الموثوقة"_s,
                            u"    "_s};
    return lines.join(u'\n');
}

QString settingsShareText(const RealEstateProperty& p) {
    return u"  🏠 "_s + p.title + u"\n\n  "_s + entryOf(p.purpose).arabic + u" - "_s +
           entryOf(p.propertyType).arabic + u"\n  💰 "_s + p.getFormattedPrice() + u"\n  📍 "_s +
           p.getFullAddress() + u"\n\n  "_s + p.description +
           u"\n\n  تطبيق هالفيو - منصة العقارات الموثوقة\n    "_s;
}

QString decimalText(double value) {
    // 17 significant digits always read back to the same double, so this is the fallback for the
    // loop.
    QString t = QString::number(value, 'g', 17);
    // The shortest form that reads back the same.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            t = candidate;
            break;
        }
    }
    // The 'g' format may pick an exponent for a round number: 150000 first matches at precision 2
    // as "1.5e+05", is rewritten as "150000" and ends as "150000.0".
    if (t.contains(u'e'))
        t = QString::number(value, 'f', 0);
    if (!t.contains(u'.'))
        t += u".0"_s;
    return t;
}

} // namespace halvio::property_rules
