#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace halvio {

// A plain-text label of the comment views at a pixel size and weight; an invalid colour keeps
// the palette's.
QLabel* commentThreadLabel(const QString& text, int pixels, QFont::Weight weight,
                           const QColor& colour = {}, bool italic = false);

} // namespace halvio
