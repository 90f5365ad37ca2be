/*
 * Makes a bold label that shows its text literally, markup included, and changes the font size
 * only for a scale other than 1.
 */
#include "app/profiles/profile_labels.h"

#include <QLabel>

namespace halvio {

QLabel* makeProfileBoldLabel(const QString& text, QWidget* parent, double scale) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    if (scale != 1.0)
        bold.setPointSizeF(bold.pointSizeF() * scale);
    label->setFont(bold);
    return label;
}

} // namespace halvio
