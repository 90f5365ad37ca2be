#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace halvio {

// The colour texts of posts (bg_color, custom_background_color, custom_text_color) and the
// few fixed colours the body forms share.
class PostColors {
public:
    static constexpr QRgb kBlue600 = 0xFF1E88E5;  // hashtags, links, expand labels
    static constexpr QRgb kBlue700 = 0xFF1976D2;  // link preview titles
    static constexpr QRgb kGreen600 = 0xFF43A047; // mentions
    static constexpr QRgb kRed600 = 0xFFE53935;
    static constexpr QRgb kColoredDefault = 0xFFFFF9C4;

    // Every "#" removed; six digits get an opaque alpha, eight keep their own, other lengths
    // are read as they stand; `fallback` when it is no hexadecimal number.
    static QColor parseHexColor(const QString& text, const QColor& fallback);
    // The coloured-text background: trimmed, one leading "#" dropped, six digits opaque;
    // 0xFFFFF9C4 when absent or unreadable.
    static QColor parseColoredBackground(const std::optional<QString>& text);
    // Whether `bgColor` makes a coloured-text post: begins with "#" after trimming and is
    // neither "#FFFFFF" nor "#FFF" in any case.
    static bool hasColoredText(const std::optional<QString>& bgColor);
    // The card's text colours: white (70 % for the secondary) on a rich layout in the dark
    // theme, else the theme's primary and secondary text colours.
    static QColor primaryColor(const QWidget* context, bool richLayout);
    static QColor secondaryColor(const QWidget* context, bool richLayout);
    // The standard relative luminance (sRGB, gamma-expanded channels), 0..1.
    static double luminance(const QColor& color);
};

} // namespace halvio
