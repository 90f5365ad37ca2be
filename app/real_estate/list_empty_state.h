#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// The centred empty state of a listing list: icon, heading, line and one button whose click
// runs `onButton`.
QWidget* listEmptyState(const QString& icon, const QString& heading, const QString& line,
                        const QString& buttonIcon, const QString& buttonText,
                        const QString& objectName, QWidget* context,
                        std::function<void()> onButton);

} // namespace halvio
