#include "app/search/search_match.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The folded text with, for each of its units, the unit of the source it came from.
struct Folding {
    QString text;
    QList<qsizetype> from;
};

// Marks (the short vowels, shadda, sukun, tanween, the dagger alef), the tatweel and the
// invisible direction and joining controls are left out.
bool ignored(QChar c) {
    return c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Other_Format ||
           c.unicode() == 0x0640;
}

QChar foldedChar(QChar c) {
    switch (c.unicode()) {
    case 0x0622: // آ
    case 0x0623: // أ
    case 0x0625: // إ
    case 0x0671: // ٱ
        return QChar(0x0627);
    case 0x0629: // ة
        return QChar(0x0647);
    case 0x0649: // ى
    case 0x0626: // ئ
        return QChar(0x064A);
    case 0x0624: // ؤ
        return QChar(0x0648);
    default:
        break;
    }
    if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
        return QChar(u'0' + (c.unicode() - 0x0660));
    if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
        return QChar(u'0' + (c.unicode() - 0x06F0));
    return c.isSurrogate() ? c : c.toLower();
}

Folding fold(const QString& text) {
    Folding out;
    out.text.reserve(text.size());
    out.from.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (ignored(c))
            continue;
        out.text.append(foldedChar(c));
        out.from.append(i);
    }
    return out;
}

} // namespace

QString SearchMatch::folded(const QString& text) {
    return fold(text).text;
}

bool SearchMatch::holds(const QString& text, const QString& query) {
    const QString needle = folded(query.trimmed());
    return !needle.isEmpty() && folded(text).contains(needle);
}

QList<SearchMatch::Span> SearchMatch::spans(const QString& text, const QString& query) {
    QList<Span> out;
    const QString needle = folded(query.trimmed());
    if (needle.isEmpty())
        return out;
    const Folding hay = fold(text);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    for (qsizetype at = hay.text.indexOf(needle); at >= 0;
         at = hay.text.indexOf(needle, at + needle.size())) {
        qsizetype start = hay.from.at(at);
        qsizetype end = hay.from.at(at + needle.size() - 1) + 1;
        words.setPosition(start);
        if (!words.isAtBoundary())
            start = words.toPreviousBoundary();
        words.setPosition(end);
        if (!words.isAtBoundary())
            end = words.toNextBoundary();
        if (!out.isEmpty() && out.last().start + out.last().length >= start) {
            out.last().length = std::max(out.last().length, end - out.last().start);
            continue;
        }
        out.append({start, end - start});
    }
    return out;
}

QString SearchMatch::marked(const QString& text, const QString& query, const QColor& color) {
    const QList<Span> found = spans(text, query);
    if (found.isEmpty())
        return {};
    // One paragraph whose spaces stay as written: the whole text is laid out once, so the
    // letters on either side of a mark keep joining.
    QString html = u"<p style=\"white-space:pre-wrap; margin:0\">"_s;
    qsizetype at = 0;
    for (const Span& s : found) {
        html += text.mid(at, s.start - at).toHtmlEscaped();
        html += u"<span style=\"color:%1; font-weight:700\">"_s.arg(color.name()) +
                text.mid(s.start, s.length).toHtmlEscaped() + u"</span>"_s;
        at = s.start + s.length;
    }
    html += text.mid(at).toHtmlEscaped() + u"</p>"_s;
    return html;
}

} // namespace halvio
