#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace halvio {

// Where a search text stands in a shown text, read the way an Arabic reader searches: case,
// short vowels and other marks, the tatweel, the alef and hamza seats, taa marbuta and alef
// maqsura do not count, nor do Arabic-Indic digits differ from Latin ones.
class SearchMatch {
public:
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Span&) const = default;
    };

    // `text` in the form that matching compares.
    static QString folded(const QString& text);
    // Whether `text` holds `query` once both are folded; a blank query holds nowhere.
    static bool holds(const QString& text, const QString& query);
    // Every stretch of `text` that a match of `query` touches, widened to whole words so that
    // a mark never leaves its letter and a word is never drawn in two pieces; in order,
    // touching stretches joined.
    static QList<Span> spans(const QString& text, const QString& query);
    // `text` as rich text of one paragraph with its `spans` in `color` and bold; empty when
    // nothing matches.
    static QString marked(const QString& text, const QString& query, const QColor& color);
};

} // namespace halvio
