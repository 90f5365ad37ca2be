#pragma once

#include <QString>

namespace halvio {

// The short form of a text that a record keeps: trimmed, and past `limit` UTF-16 units cut
// there followed by "…" (one unit less when the cut would split a surrogate pair).
class TextSnippet {
public:
    static QString of(const QString& text, int limit = 140);
};

} // namespace halvio
