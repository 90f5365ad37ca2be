#pragma once

#include "app/info/faq_entries.h"

#include <QList>
#include <QStringList>

namespace halvio {

// The FAQ page's search: completion words taken from the entries and the entries a query
// finds. Matching is a plain substring test after lower-casing (Latin letters only change).
class FaqSearch {
public:
    // Every space-separated piece longer than two characters, questions and answers in
    // order, each once.
    static QStringList suggestionWords(const QList<FaqEntries::Entry>& entries);
    // At most five words that contain the query; none for an empty one.
    static QStringList suggestions(const QStringList& words, const QString& query);
    // Positions of the entries whose question or answer contains the query, in list order;
    // every entry for an empty query.
    static QList<int> filter(const QList<FaqEntries::Entry>& entries, const QString& query);
};

} // namespace halvio
