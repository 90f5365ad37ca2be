/*
 * Reads colour texts into QColor values and picks text colours by theme. The two parsers clean
 * their input differently but share one hexadecimal reader, whose empty result becomes the
 * fallback, so bad input does not surface as an error.
 */
#include "app/post_card/body/post_colors.h"

#include "app/core/app_theme.h"

#include <cmath>

namespace halvio {

namespace {

// Short input leaves the high bits zero: "FFF" becomes 0x00000FFF, whose alpha is 0. More than 32
// bits counts as unreadable.
std::optional<QColor> colorFromHexDigits(const QString& digits) {
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return QColor::fromRgba(QRgb(value));
}

// Undoes the sRGB curve for one channel in 0..1, linear near black; 0.5 gives about 0.214.
double expandChannel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QColor PostColors::parseHexColor(const QString& text, const QColor& fallback) {
    QString digits = text.trimmed();
    digits.remove(u'#');
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    return colorFromHexDigits(digits).value_or(fallback);
}

QColor PostColors::parseColoredBackground(const std::optional<QString>& text) {
    const QColor fallback = QColor::fromRgba(kColoredDefault);
    if (!text)
        return fallback;
    QString digits = text->trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    return colorFromHexDigits(digits).value_or(fallback);
}

// Looks at the text only, without parsing it: "#zz" counts as coloured, and
// parseColoredBackground() then answers its default.
bool PostColors::hasColoredText(const std::optional<QString>& bgColor) {
    if (!bgColor)
        return false;
    const QString value = bgColor->trimmed().toUpper();
    return value.startsWith(u'#') && value != u"#FFFFFF" && value != u"#FFF";
}

QColor PostColors::primaryColor(const QWidget* context, bool richLayout) {
    if (richLayout && AppTheme::isDark(context))
        return Qt::white;
    return AppTheme::getTextPrimaryColor(context);
}

QColor PostColors::secondaryColor(const QWidget* context, bool richLayout) {
    if (richLayout && AppTheme::isDark(context))
        return QColor(255, 255, 255, 178);
    return AppTheme::getTextSecondaryColor(context);
}

double PostColors::luminance(const QColor& color) {
    return 0.2126 * expandChannel(color.redF()) + 0.7152 * expandChannel(color.greenF()) +
           0.0722 * expandChannel(color.blueF());
}

} // namespace halvio
