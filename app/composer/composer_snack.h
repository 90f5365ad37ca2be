#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace halvio {

// The draft composer's snack bars: white text on green after a publish, red after a failure,
// orange for a refusal or a tool that is not there yet.
class ComposerSnack {
public:
    static constexpr QRgb kSuccess = 0xFF2E7D32;
    static constexpr QRgb kFailure = 0xFFC62828;
    static constexpr QRgb kRefusal = 0xFFEF6C00;

    // Nothing when `where` is gone (a window the sheet closed over may go with it).
    static void show(QWidget* where, const QString& text, QRgb color);
    static void unavailable(QWidget* where);
};

} // namespace halvio
