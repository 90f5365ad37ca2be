#pragma once

#include <QColor>
#include <QString>

class QPushButton;
class QSlider;
class QWidget;

namespace halvio {

// The fixed light look of the four picture editor pages, whatever the application's theme:
// white app bar, light grey ground, accent-blue buttons, spinners and outlines.
class ProfileImageEditorTheme {
public:
    static inline const QColor accent{0x18, 0x77, 0xF2};
    static inline const QColor pageGround{0xF0, 0xF2, 0xF5};
    static inline const QColor maskColor{255, 255, 255, 0xCC};

    // Filled accent blue, white text; 14 above and below the text, corners of 10.
    static QString primaryButtonStyle();
    // Outlined, near-black text, a 1-wide border of 13 % black.
    static QString secondaryButtonStyle();
    static void stylePrimary(QPushButton* button);
    static void styleSecondary(QPushButton* button);
    static void styleZoomSlider(QSlider* slider);
    // The confirm page's white card with a faint border, and its red error line.
    static void styleCard(QWidget* card);
    static void styleError(QWidget* label);
    // The page's light palette and ground.
    static void applyPage(QWidget* page);
    // A white bar with a back button (object name "editorBack") and the title; the back button
    // pops the page with false.
    static QWidget* appBar(const QString& title, QWidget* page);
};

} // namespace halvio
