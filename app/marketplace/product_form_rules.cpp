/*
 * Turns the raw text of the listing forms into numbers or Arabic error messages, and caps image
 * lists at kMaxImages. The methods are static and share no state. The number readers first trim
 * the text and map Arabic digits to Western ones; priceError() is for text that parsePrice() has
 * refused, since it does not test whether a price is valid.
 */
#include "app/marketplace/product_form_rules.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Western digits for Arabic-Indic and Eastern Arabic-Indic ones, "." for the Arabic decimal
// separator.
QString westernDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            out += QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            out += QChar(u'0' + (u - 0x06F0));
        else if (u == 0x066B)
            out += u'.';
        else
            out += c;
    }
    return out;
}

// Qt's number parser would also take forms such as "1e5" or "+5". Only digits and at most one dot
// pass here, and "." alone fails for want of a digit.
bool plainDecimal(const QString& t) {
    int dots = 0;
    int digits = 0;
    for (const QChar c : t) {
        if (c == u'.')
            ++dots;
        else if (c.unicode() >= u'0' && c.unicode() <= u'9')
            ++digits;
        else
            return false;
    }
    return dots <= 1 && digits > 0;
}

} // namespace

std::optional<double> ProductFormRules::parsePrice(const QString& text) {
    const QString t = westernDigits(text.trimmed());
    if (t.isEmpty())
        return 0.0;
    if (!plainDecimal(t))
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > kMaxPrice)
        return std::nullopt;
    return v;
}

QString ProductFormRules::priceError(const QString& text) {
    const QString t = westernDigits(text.trimmed());
    if (t.startsWith(u'-'))
        return u"السعر لا يمكن أن يكون سالباً"_s;
    // The text has a readable form, so what made parsePrice() refuse it is its size:
    // "200000000000" is above 1e11.
    if (plainDecimal(t))
        return u"السعر أكبر من المسموح"_s;
    return u"أدخل سعراً صحيحاً بالأرقام"_s;
}

int ProductFormRules::parseQuantity(const QString& text) {
    const QString t = westernDigits(text.trimmed());
    bool ok = false;
    const int v = t.toInt(&ok);
    // "٣" gives 3, while "0", "2.5" and "100001" all fall back to 1.
    return ok && v >= 1 && v <= 100000 ? v : 1;
}

std::optional<QString> ProductFormRules::requiredError(const QString& text) {
    if (text.isEmpty())
        return u"مطلوب"_s;
    return std::nullopt;
}

std::optional<QString> ProductFormRules::titleError(const QString& text) {
    if (text.isEmpty())
        return u"مطلوب"_s;
    // The length is taken without outer blanks and in UTF-16 units; exactly 200 still passes.
    if (text.trimmed().size() > kMaxTitle)
        return u"اسم المنتج طويل جداً (%1 حرف على الأكثر)"_s.arg(kMaxTitle);
    return std::nullopt;
}

std::optional<QString> ProductFormRules::descriptionError(const QString& text) {
    if (text.isEmpty())
        return u"مطلوب"_s;
    if (text.trimmed().size() > kMaxDescription)
        return u"الوصف طويل جداً (%1 حرف على الأكثر)"_s.arg(kMaxDescription);
    return std::nullopt;
}

QStringList ProductFormRules::wizardSelection(const QStringList& current,
                                              const QStringList& picked) {
    if (picked.isEmpty())
        return current;
    return picked.mid(0, kMaxImages);
}

QStringList ProductFormRules::editAppend(int keptExisting, const QStringList& picked,
                                         const QStringList& chosen) {
    QStringList out = picked;
    // With 3 kept, 2 picked and 4 chosen, room is 1 and only the first chosen image is added. The
    // test below matters because mid() reads a length of -1 as the whole rest of the list.
    const int room = kMaxImages - keptExisting - int(picked.size());
    if (room > 0)
        out += chosen.mid(0, room);
    return out;
}

QString ProductFormRules::priceFieldText(double price) {
    // Whole prices go through qint64, which avoids an exponent; the 1e15 bound keeps the cast in
    // range. 12.5 takes the other branch and stays "12.5".
    if (std::trunc(price) == price && std::abs(price) < 1e15)
        return QString::number(qint64(price)) + u".0"_s;
    return QString::number(price, 'g', 15);
}

} // namespace halvio
