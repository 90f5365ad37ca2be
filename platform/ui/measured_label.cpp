#include "platform/ui/measured_label.h"

#include <QEvent>

namespace halvio {

namespace {

// A layout asks a handful of widths; the bound only keeps a label resized by hand from growing.
constexpr qsizetype kMaxHeights = 8;

} // namespace

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {}

MeasuredLabel::Measured MeasuredLabel::measuredNow() const {
    return {text(), alignment(), textFormat(), indent(), margin(), wordWrap()};
}

int MeasuredLabel::heightForWidth(int width) const {
    // A picture or a movie is measured by QLabel from its size, not from a layout of text.
    if (!pixmap().isNull() || movie())
        return QLabel::heightForWidth(width);
    // QLabel's setters are not virtual: a changed text or setting shows in what they return.
    if (Measured now = measuredNow(); now != m_measured) {
        m_heights.clear();
        m_measured = std::move(now);
    }
    for (const auto& [w, h] : std::as_const(m_heights))
        if (w == width)
            return h;
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() >= kMaxHeights)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

void MeasuredLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        m_heights.clear();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

} // namespace halvio
