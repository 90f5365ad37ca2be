#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace halvio {

// A plain-text label in the bold weight of the profile screens' titles, `scale` times the
// ordinary size.
QLabel* makeProfileBoldLabel(const QString& text, QWidget* parent, double scale = 1.0);

} // namespace halvio
