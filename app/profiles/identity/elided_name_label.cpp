/*
 * Keeps the whole name in m_full and puts a possibly shortened copy into the QLabel text. Resizes
 * and font or style changes both lead to elide(), which cuts from m_full and not from the shown
 * text, so a label that grows gets its letters back.
 */
#include "app/profiles/identity/elided_name_label.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace halvio {

ElidedNameLabel::ElidedNameLabel(const QString& name, QWidget* parent)
    : QLabel(parent)
    , m_full(name) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setText(name);
}

int ElidedNameLabel::fullWidth() const {
    const QFontMetrics metrics = fontMetrics();
    // Advance and bounding box can differ, as with slanted letters that overhang, so the larger
    // counts: 80 and 83 give 83.
    return std::max(metrics.horizontalAdvance(m_full), metrics.boundingRect(m_full).width());
}

QSize ElidedNameLabel::sizeHint() const {
    // The whole name's width, whatever is shown: the label's own hint follows the cut text.
    const QMargins frame = contentsMargins();
    const int around = 2 * margin();
    return {fullWidth() + frame.left() + frame.right() + around,
            std::max(QLabel::sizeHint().height(),
                     fontMetrics().height() + frame.top() + frame.bottom() + around)};
}

QSize ElidedNameLabel::minimumSizeHint() const {
    // Zero width lets a layout squeeze the label below its text, which is what gives elide()
    // something to cut.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedNameLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedNameLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedNameLabel::elide() {
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fullWidth() <= room
                              ? m_full
                              : fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(room, 0));
    if (shown != text())
        setText(shown);
}

} // namespace halvio
