#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace halvio::test {

// What a reader meets on a window as it is drawn now: text too faint for its background, a
// widget or its text cut by its window or parent, content a scroll area cannot reach, a Latin
// handle not isolated in a right-to-left line, Arabic text aligned left. One line per finding,
// naming the widget and what is wrong.
class LookChecks {
public:
    // WCAG's contrast ratio of two colours, 1..21.
    static double contrast(const QColor& a, const QColor& b);
    // A "@handle" (or a bare Latin name beside it) in `text` not wrapped in its own direction
    // (LRI/FSI ... PDI, or between left-to-right marks).
    static bool hasBareHandle(const QString& text);

    // Every finding on the window's visible widgets. `shot` is the window's own grab.
    static QStringList findings(QWidget* window, const QImage& shot);
    // The same, grabbing the window first.
    static QStringList findings(QWidget* window);
};

} // namespace halvio::test
