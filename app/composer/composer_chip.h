#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace halvio {

// The composers' removable chips (the feeling, the mentions, the place): an optional icon, a
// label and a small "x" on a rounded card, hidden until the composer fills it.
struct ComposerChip {
    struct Look {
        // Empty: no icon.
        QString icon;
        QRgb iconColor = 0;
        // The border's CSS colour.
        QString border;
        // The label in the theme's text colour (set in a style sheet) rather than the inherited.
        bool themedLabel = false;
    };
    struct Parts {
        QWidget* chip = nullptr;
        QLabel* label = nullptr;
        QToolButton* clear = nullptr;
    };

    // The clear button is named `objectName` + "Clear".
    static Parts make(const QString& objectName, const Look& look);
};

} // namespace halvio
