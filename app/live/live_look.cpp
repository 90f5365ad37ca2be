/*
 * Hands out style sheet strings for widgets drawn over video, each with a fixed white text colour
 * instead of the theme's.
 */
#include "app/live/live_look.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString LiveLook::whiteText() {
    return u"color: white; background: transparent;"_s;
}

QString LiveLook::softWhiteText() {
    return u"color: rgba(255,255,255,190); background: transparent;"_s;
}

QString LiveLook::chatField() {
    return u"QLineEdit { color: white; background: transparent; border: none; }"_s;
}

QString LiveLook::nameBadge() {
    return u"color: white; background: rgba(0,0,0,170); border-radius: 6px; padding: 4px 10px;"_s;
}

QString LiveLook::countBadge() {
    return u"color: white; background: #E53935; border-radius: 7px; padding: 0 4px;"
           u" font-size: 9px; font-weight: bold;"_s;
}

// Adjacent literals are joined before arg() runs, so it works on the whole text: the colour red
// gives "background: red; color: white;" and so on.
QString LiveLook::coloredButton(const QString& color) {
    return u"QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
           u" padding: 10px 20px; font-weight: bold; }"_s.arg(color);
}

} // namespace halvio
