#pragma once

#include <QString>

namespace halvio {

// The fixed look of what the live screens lay over pictures, whatever the application's theme:
// white text and fields on dark translucent boxes. This file is that look's one home.
class LiveLook {
public:
    static QString whiteText();
    static QString softWhiteText();
    static QString chatField();
    static QString nameBadge();
    static QString countBadge();
    static QString coloredButton(const QString& color);
};

} // namespace halvio
