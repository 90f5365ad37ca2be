#pragma once

#include <QColor>
#include <QString>

namespace halvio {

// How the follow button shows one follow status: pure rules, so every state is testable.
struct FollowButtonLook {
    bool hidden = false; // takes no space ("self", "error")
    bool enabled = true; // taps are taken
    QString label;
    QColor fill;    // invalid: no fill
    QColor content; // label and icon
    bool bordered = false;
    bool spinner = false;
    bool glows = false; // the success glow is drawn only here

    static const QColor& blue();
    static const QColor& orange();
    static FollowButtonLook of(const QString& status, bool busy);
};

} // namespace halvio
