/*
 * Stateless rules over one fixed currency table: search text narrows the table, typed text becomes
 * a number, and numbers become grouped text. Unreadable input turns into zero, so a caller has no
 * failure to handle.
 */
#include "app/tools/zakat_rules.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

const QList<ZakatRules::Currency>& ZakatRules::currencies() {
    static const QList<Currency> list{
        {u"SAR"_s, u"ريال سعودي (SAR)"_s},    {u"AED"_s, u"درهم إماراتي (AED)"_s},
        {u"USD"_s, u"دولار أمريكي (USD)"_s},  {u"EUR"_s, u"يورو (EUR)"_s},
        {u"GBP"_s, u"جنيه استرليني (GBP)"_s}, {u"EGP"_s, u"جنيه مصري (EGP)"_s},
        {u"IQD"_s, u"دينار عراقي (IQD)"_s},   {u"JOD"_s, u"دينار أردني (JOD)"_s},
        {u"KWD"_s, u"دينار كويتي (KWD)"_s},   {u"LBP"_s, u"ليرة لبنانية (LBP)"_s},
        {u"LYD"_s, u"دينار ليبي (LYD)"_s},    {u"MAD"_s, u"درهم مغربي (MAD)"_s},
        {u"OMR"_s, u"ريال عماني (OMR)"_s},    {u"QAR"_s, u"ريال قطري (QAR)"_s},
        {u"TND"_s, u"دينار تونسي (TND)"_s},   {u"YER"_s, u"ريال يمني (YER)"_s},
    };
    return list;
}

// An empty search is contained in every text, so it returns the whole table.
QList<ZakatRules::Currency> ZakatRules::matching(const QString& search) {
    const QString needle = search.toLower();
    QList<Currency> out;
    for (const Currency& c : currencies())
        if (c.text.toLower().contains(needle) || c.code.toLower().contains(needle))
            out.append(c);
    return out;
}

QString ZakatRules::bracketOf(const Currency& currency) {
    return u"("_s + currency.text.section(u'(', 0, 0).trimmed() + u")"_s;
}

double ZakatRules::readAmount(const QString& field) {
    bool ok = false;
    // "inf" and "nan" can parse successfully, so finiteness is checked besides ok.
    const double v = QLocale::c().toDouble(field.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString ZakatRules::formatAmount(double amount) {
    QString fixed = QString::number(amount, 'f', 2);
    const bool negative = fixed.startsWith(u'-');
    // The sign is set aside before grouping; otherwise -123 would become "-,123".
    if (negative)
        fixed.remove(0, 1);
    const qsizetype point = fixed.indexOf(u'.');
    QString whole = fixed.left(point);
    // "1234567" gets commas at 4 and then 1, giving "1,234,567"; stopping above 0 keeps "123" free
    // of a leading comma.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? u"-"_s : QString()) + whole + fixed.mid(point);
}

} // namespace halvio
