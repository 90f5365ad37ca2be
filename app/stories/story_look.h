#pragma once

#include <QColor>
#include <QString>

namespace halvio {

// The fixed look of the story screens, whatever the application's theme: a story is shown on
// black, its controls white on half-transparent black chips, its colours its own. This file is
// that look's one home.
class StoryLook {
public:
    static QString blackPage(const QString& objectName);
    static QString whiteText();
    static QString viewerRound();
    static QString viewerChip();
    static QString linkChip();
    static QString videoBar();
    static QString videoPreview();
    static QString muteCircle();
    static QString toolCircle();
    static QString overlayPalette();
    static QString whiteLink();
    static QString linkField();
    static QString overlayField(const QColor& colour);
    static QString textCard(const QColor& background);
    static QString textField(const QColor& colour);
    static QString swatch(const QColor& colour, bool selected, int side);
    static QString publishButton();
    static QString dangerText();
    static QString sheetEntry(const QColor& colour);
    static QString archiveCell();
    static QString archiveDate();
};

} // namespace halvio
