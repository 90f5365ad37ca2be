#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace halvio {

// Sets the text colour of a label or button so that the application's style sheet keeps it.
void setCommentTextColour(QWidget* widget, const QColor& colour);

// A plain-text label of the comment views at a pixel size and weight; an invalid colour keeps
// the palette's.
QLabel* commentThreadLabel(const QString& text, int pixels, QFont::Weight weight,
                           const QColor& colour = {}, bool italic = false);

} // namespace halvio
