#include "app/comments/thread/comment_thread_text.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace halvio {

void setCommentTextColour(QWidget* widget, const QColor& colour) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::ButtonText, colour);
    widget->setPalette(pal);
    // The application's style sheet colours every widget's text; a rule of the widget's own
    // is the one that wins over it.
    widget->setStyleSheet(u"color: rgba(%1, %2, %3, %4);"_s.arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue())
                              .arg(colour.alpha()));
}

QLabel* commentThreadLabel(const QString& text, int pixels, QFont::Weight weight,
                           const QColor& colour, bool italic) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    f.setItalic(italic);
    label->setFont(f);
    if (colour.isValid())
        setCommentTextColour(label, colour);
    return label;
}

} // namespace halvio
