#pragma once

#include <QString>

class QWidget;

namespace halvio {

// The snack bars of the settings screens: green for success, red for errors, the theme's own
// colours for plain notes; 4 seconds each.
class SettingsMessages {
public:
    static void success(QWidget* context, const QString& text);
    static void error(QWidget* context, const QString& text);
    static void note(QWidget* context, const QString& text);
    // The text of a failure for the user, "Exception: " taken out.
    static QString textOf(const std::exception& e);
};

} // namespace halvio
