#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace halvio {

// The text looks of the information pages. Colours given as functions follow the theme (they
// run again after each theme change).
class InfoStyle {
public:
    using Colour = std::function<QColor(const QWidget*)>;

    static const QColor brandRed; // 0xB71C1C in both themes

    static Colour primary();
    static Colour secondary();
    static Colour fixed(const QColor& colour);

    // A word-wrapped label of `pixelSize`, bold when asked, in `colour`; plain text only.
    static QLabel* label(const QString& text, int pixelSize, bool bold, Colour colour,
                         QWidget* parent);
    // Line height as a factor of the font's own (1.6 for bodies).
    static QLabel* body(const QString& text, int pixelSize, Colour colour, qreal lineHeight,
                        QWidget* parent);
    static void setColour(QLabel* label, Colour colour);
};

} // namespace halvio
