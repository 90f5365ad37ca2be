/*
 * Turns the FAQ entries into completion words and matches typed text against words and entries,
 * keeping no state between calls. The list from suggestionWords() is what suggestions() scans,
 * while filter() goes back to the entries themselves; both put query and text through latinLower()
 * before the substring test.
 */
#include "app/info/faq_search.h"

#include <QSet>

namespace halvio {

namespace {

// Lower-cases ASCII letters only, so Arabic text compares exactly as typed.
QString latinLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

} // namespace

QStringList FaqSearch::suggestionWords(const QList<FaqEntries::Entry>& entries) {
    QStringList words;
    QSet<QString> seen;
    const auto add = [&](const QString& text) {
        for (const QString& piece : text.split(QLatin1Char(' '))) {
            // Duplicates are compared with their case, so "Halvio" and "halvio" both stay; the
            // length test also drops the empty pieces that double spaces leave.
            if (piece.size() > 2 && !seen.contains(piece)) {
                seen.insert(piece);
                words.append(piece);
            }
        }
    };
    for (const FaqEntries::Entry& e : entries) {
        add(e.question);
        add(e.answer);
    }
    return words;
}

QStringList FaqSearch::suggestions(const QStringList& words, const QString& query) {
    QStringList out;
    if (query.isEmpty())
        return out;
    const QString q = latinLower(query);
    for (const QString& w : words) {
        if (latinLower(w).contains(q)) {
            out.append(w);
            // Stopping at the fifth hit makes words of earlier entries win.
            if (out.size() == 5)
                break;
        }
    }
    return out;
}

QList<int> FaqSearch::filter(const QList<FaqEntries::Entry>& entries, const QString& query) {
    QList<int> shown;
    const QString q = latinLower(query);
    for (int i = 0; i < entries.size(); ++i) {
        if (q.isEmpty() || latinLower(entries[i].question).contains(q) ||
            latinLower(entries[i].answer).contains(q))
            shown.append(i);
    }
    return shown;
}

} // namespace halvio
