#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

class Story;

// How the texts of a story's style read: colours, gradients, patterns and weights. A text that
// does not read falls back as the story screens expect; nothing here ever fails.
class StoryStyle {
public:
    static constexpr QRgb kDefaultBackground = 0xFF4267B2;

    // "#RRGGBB" (opaque) or "#AARRGGBB"; none without the "#" or when it does not read.
    static std::optional<QColor> hashColour(const std::optional<QString>& text);
    // "#RRGGBB" only, opaque; none otherwise.
    static std::optional<QColor> opaqueHashColour(const std::optional<QString>& text);
    // Comma-separated colours; empty when any of them does not read (the viewer's rule).
    static QList<QColor> gradient(const std::optional<QString>& text);
    // The same, an unreadable item turning green (the bar's ring colours).
    static QList<QColor> ringColours(const std::optional<QString>& text);
    // The background a pattern name stands for; none for no pattern.
    static std::optional<QColor> patternColour(const std::optional<QString>& pattern);
    // The text story's background (pattern over colour), without the gradient.
    static QColor background(const Story& story);
    // The colour of the bars and the ring.
    static QColor accent(const Story& story);
    // WCAG 2.0 relative luminance.
    static double luminance(const QColor& colour);
    // Black on light backgrounds (luminance >= 0.6), white otherwise.
    static QColor autoTextColour(const QColor& background);
    // The weight texts: "FontWeight.w600", "bold", ...; 600 for anything else.
    static int textWeight(const std::optional<QString>& text);
    // A caption's weight: contains "w700"/"w600"/"w400"; 700 otherwise.
    static int captionWeight(const std::optional<QString>& text);
    // QFont weights from CSS-like numbers.
    static QFont::Weight qtWeight(int weight);
    // "#RRGGBB", upper case, alpha dropped.
    static QString colourText(const QColor& colour);
    // "top", "center" or "bottom" for a vertical fraction.
    static QString overlayPosition(double y);
    // The picture under an effect's colour filter: "grayscale" keeps only the luminosity,
    // "sepia" multiplies by #704214, "saturate" overlays white; anything else leaves it.
    static QImage filtered(const QImage& image, const std::optional<QString>& effect);
    // The first character of a name, "?" for none.
    static QString initial(const QString& name);
};

} // namespace halvio
