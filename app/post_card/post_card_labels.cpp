/*
 * Small helpers that give the post card's parts the same text, spacing and message style; they
 * keep no state, and the widgets they make belong to the parent passed in.
 */
#include "app/post_card/post_card_labels.h"

#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QColor PostCardLabels::grey() {
    return ThemeData::of().colors.extra(u"mutedText"_s);
}

QLabel* PostCardLabels::text(const QString& text, int size, int weight, QWidget* parent,
                             const QColor& color) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    if (color.isValid())
        label->setStyleSheet(u"color: "_s + color.name() + u";"_s);
    return label;
}

// Empties the box but keeps its layout for refilling. takeAt() hands over each item, so both
// widget and item are deleted here; a spacer has a null widget, which delete accepts. Deletion is
// immediate, so do not call this from a signal of a widget inside the box.
void PostCardLabels::clear(QWidget* box) {
    if (QLayout* layout = box->layout()) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
}

QVBoxLayout* PostCardLabels::column(QWidget* box, int top) {
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, top, 0, 0);
    column->setSpacing(6);
    return column;
}

SnackBarOptions PostCardLabels::snack(const QColor& ground) {
    SnackBarOptions options;
    options.background = ground;
    options.textColor = Qt::white;
    return options;
}

} // namespace halvio
