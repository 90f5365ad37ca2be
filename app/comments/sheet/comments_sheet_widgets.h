#pragma once

#include <QColor>
#include <QString>

class QToolButton;
class QWidget;

namespace halvio {

// A flat icon button of the comments sheet, named and described for screen readers.
QToolButton* commentsSheetButton(const QString& icon, const QString& tip, const QString& name,
                                 QWidget* parent);

// A message in the sheet's window, on the given ground.
void commentsSheetSnack(QWidget* context, const QString& text, const QColor& ground);

} // namespace halvio
