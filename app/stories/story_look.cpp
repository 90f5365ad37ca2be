/*
 * Builds the Qt style sheet texts for the story screens; each function returns a fresh string and
 * keeps no state. Sheets with a selector reach only the widgets it matches, while those made of
 * bare declarations apply to the widget they are set on and its children. Colours passed in are
 * written with QColor::name(), which drops their alpha.
 */
#include "app/stories/story_look.h"

using namespace Qt::StringLiterals;

namespace halvio {

// The name must equal the widget's objectName. Selecting by it keeps the black off the child
// widgets: "page" gives "#page { background: black; }".
QString StoryLook::blackPage(const QString& objectName) {
    return u"#%1 { background: black; }"_s.arg(objectName);
}

QString StoryLook::whiteText() {
    return u"color: white; background: transparent;"_s;
}

// The sheet sets no size: a radius of 20 makes a circle only on a button 40 pixels square.
QString StoryLook::viewerRound() {
    return u"QToolButton { background: rgba(0,0,0,90); border-radius: 20px; padding: 7px; }"_s;
}

QString StoryLook::viewerChip() {
    return u"QLabel { background: rgba(0,0,0,110); color: white; border-radius: 12px;"
           u" padding: 3px 10px; }"_s;
}

QString StoryLook::linkChip() {
    return u"QPushButton { background: rgba(0,0,0,140); color: white;"
           u" text-decoration: underline; border-radius: 14px; padding: 6px 14px; }"_s;
}

// The first rule matches the bar by its object name; the second styles the labels inside it.
QString StoryLook::videoBar() {
    return u"#storyVideoBar { background: rgba(0,0,0,110); border-radius: 8px; }"
           u" QLabel { color: white; font-size: 11px; }"_s;
}

QString StoryLook::videoPreview() {
    return u"#storyVideoPreview { background: black; border-radius: 12px; }"_s;
}

QString StoryLook::muteCircle() {
    return u"QToolButton { background: rgba(0,0,0,115); border-radius: 16px; padding: 4px; }"_s;
}

QString StoryLook::toolCircle() {
    return u"QToolButton { background: rgba(255,255,255,230); border-radius: 22px; }"_s;
}

QString StoryLook::overlayPalette() {
    return u"background: rgba(0,0,0,153); border-radius: 8px;"_s;
}

QString StoryLook::whiteLink() {
    return u"color: white; text-decoration: underline; background: transparent;"_s;
}

QString StoryLook::linkField() {
    return u"QLineEdit { background: transparent; color: white; text-decoration: underline; }"_s;
}

QString StoryLook::overlayField(const QColor& colour) {
    return u"QLineEdit { background: transparent; color: %1; }"_s.arg(colour.name());
}

// Applies only to a widget named storyTextCard, the name StoryTextEditor gives its card.
QString StoryLook::textCard(const QColor& background) {
    return u"#storyTextCard { background: %1; border-radius: 16px; }"_s.arg(background.name());
}

QString StoryLook::textField(const QColor& colour) {
    return u"QTextEdit { background: transparent; color: %1;"
           u" selection-background-color: rgba(0,0,0,60); }"_s.arg(colour.name());
}

// Half the side as radius makes the swatch round: a side of 28 gives 14. The selected one has a
// thicker, solid white border, the others a faint one.
QString StoryLook::swatch(const QColor& colour, bool selected, int side) {
    return u"QToolButton { background: %1; border-radius: %2px; border: %3; }"_s.arg(
        colour.name(), QString::number(side / 2),
        selected ? u"2px solid white"_s : u"1px solid rgba(255,255,255,60)"_s);
}

// The disabled rule changes only the background; the other properties still come from the first
// rule.
QString StoryLook::publishButton() {
    return u"QPushButton { background: #E53935; color: white; border-radius: 8px;"
           u" font-weight: bold; } QPushButton:disabled { background: #EF9A9A; }"_s;
}

QString StoryLook::dangerText() {
    return u"color: #D32F2F;"_s;
}

// An invalid colour leaves the declaration out, so the entry keeps its usual text colour. Its
// name() would read "#000000" and force black.
QString StoryLook::sheetEntry(const QColor& colour) {
    return colour.isValid() ? u"text-align: right; color: %1;"_s.arg(colour.name())
                            : u"text-align: right;"_s;
}

QString StoryLook::archiveCell() {
    return u"background: #EEEEEE; border-radius: 8px;"_s;
}

QString StoryLook::archiveDate() {
    // On a dark patch: white alone vanished on light pictures.
    return u"color: white; font-size: 10px; background: rgba(0,0,0,120); border-radius: 6px;"
           u" padding: 1px 4px;"_s;
}

} // namespace halvio
