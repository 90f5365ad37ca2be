#pragma once

#include <QString>
#include <QStringList>

namespace halvio::backend {

// The known name a mistyped one most likely meant, for "Perhaps you meant …" hints.
class NameSuggestion {
public:
    // The candidate closest to `name` by edit distance, if it is close enough to be a typo
    // (at most a third of the name's length, and at least one character); else empty.
    static QString closest(const QString& name, const QStringList& candidates);
};

} // namespace halvio::backend
