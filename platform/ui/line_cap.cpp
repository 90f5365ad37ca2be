#include "platform/ui/line_cap.h"

#include <QEvent>
#include <QLabel>
#include <QTextLayout>

#include <algorithm>

namespace halvio {

LineCap::LineCap(QLabel* label, int lines)
    : QObject(label)
    , m_label(label)
    , m_text(label->text())
    , m_lines(lines) {
    label->installEventFilter(this);
    measure();
}

void LineCap::apply(QLabel* label, int lines) {
    if (label && lines > 0)
        new LineCap(label, lines);
}

QString LineCap::capped(const QLabel* label, const QString& text, int lines) {
    const int width = label->contentsRect().width() - 2 * label->margin();
    if (width <= 0 || text.isEmpty())
        return text;
    QTextOption option;
    option.setTextDirection(label->layoutDirection());
    option.setWrapMode(QTextOption::WordWrap);
    QTextLayout layout(text, label->font());
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = -1;
    int lastEnd = -1;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        lastEnd = lastStart + line.textLength();
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (!more || lastStart < 0)
        return text;
    // The lines before the last as they broke, the rest of the text cut into the last one. The
    // label wraps the cut line as a whole (the ellipsis and the joiner before it measure apart
    // from the line): narrower until it takes no more room than the lines it stands for.
    const QFontMetrics fm(label->font());
    const QRect box(0, 0, width, 1 << 20);
    const int allowed = fm.boundingRect(box, Qt::TextWordWrap, text.left(lastEnd)).height();
    const QString head = text.left(lastStart);
    const QString rest = text.mid(lastStart).simplified();
    for (int room = width; room > 0; room -= std::max(4, width / 20)) {
        const QString shown = head + fm.elidedText(rest, Qt::ElideRight, room);
        if (fm.boundingRect(box, Qt::TextWordWrap, shown).height() <= allowed)
            return shown;
    }
    return head;
}

void LineCap::measure() {
    const int cap = m_label->fontMetrics().lineSpacing() * m_lines + 2;
    m_label->setMaximumHeight(cap);
    QString shown = capped(m_label, m_text, m_lines);
    // The label's own layout has the last word (its fonts may break a line apart from the
    // metrics above): a word fewer until the cut text fits.
    const int width = m_label->width();
    while (shown != m_text && shown.size() > 1) {
        if (shown != m_label->text())
            m_label->setText(shown);
        if (m_label->heightForWidth(width) <= cap)
            break;
        QString body = shown.endsWith(QChar(0x2026)) ? shown.chopped(1) : shown;
        body = body.trimmed();
        const qsizetype space = body.lastIndexOf(u' ');
        body = space > 0 ? body.left(space) : body.chopped(1);
        shown = body + QChar(0x2026);
    }
    if (shown != m_label->text())
        m_label->setText(shown);
}

bool LineCap::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_label) {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Resize:
        case QEvent::LayoutDirectionChange:
            measure();
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace halvio
