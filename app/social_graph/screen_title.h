#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace halvio {

// The bold title line at the top of the social graph's screens.
QLabel* makeScreenTitle(const QString& text, QWidget* parent);

} // namespace halvio
