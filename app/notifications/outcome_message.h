#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace halvio {

// The outcome colours of this area's snack bars, and one shown for four seconds in white text
// on `colour` (the theme's own colours when it is invalid).
namespace OutcomeColour {
inline const QColor success{0x38, 0x8E, 0x3C};
inline const QColor failure{0xD3, 0x2F, 0x2F};
inline const QColor info{0x19, 0x76, 0xD2};
inline const QColor warning{0xF5, 0x7C, 0x00};
} // namespace OutcomeColour

void showOutcome(QWidget* context, const QString& text, const QColor& colour = {});

} // namespace halvio
