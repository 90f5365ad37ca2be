#include "app/comments/thread/comment_thread_text.h"

#include <QLabel>

namespace halvio {

QLabel* commentThreadLabel(const QString& text, int pixels, QFont::Weight weight,
                           const QColor& colour, bool italic) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    f.setItalic(italic);
    label->setFont(f);
    if (colour.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colour);
        label->setPalette(pal);
    }
    return label;
}

} // namespace halvio
