#pragma once

#include <QString>
#include <QStringList>

namespace halvio {

// User text inside a case-insensitive pattern of the REST interface: `%`, `_` and backslashes
// stand for themselves. The interface reads "*" as its wildcard and has no escape for it, so a
// "*" becomes "_" (any one character) and callers that must match it exactly check their rows
// with `containsLiterally`.
class LikePattern {
public:
    static QString escaped(const QString& text);
    // "*text*": rows whose column holds the text anywhere.
    static QString contains(const QString& text);
    // The same pattern as one double-quoted value of an or-filter: commas, dots, colons,
    // parentheses and braces in the text stay inside the value.
    static QString quotedContains(const QString& text);
    // An or-filter of the REST interface: rows where any of `columns` holds the text, the text
    // quoted so that commas, parentheses and quotes in it never add or change a filter term.
    static QString anyColumnContains(const QStringList& columns, const QString& text);
    // The check that makes such a match exact: `haystack` holds `needle`, ignoring case.
    static bool containsLiterally(const QString& haystack, const QString& needle);
};

} // namespace halvio
