#include "app/core/text_snippet.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString TextSnippet::of(const QString& text, int limit) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= limit)
        return trimmed;
    // A snippet cut from one already cut keeps its ellipsis and is not cut again.
    if (trimmed.size() == limit + 1 && trimmed.endsWith(u"…"_s) &&
        !trimmed.at(limit - 1).isHighSurrogate())
        return trimmed;
    qsizetype cut = limit;
    if (trimmed.at(cut - 1).isHighSurrogate())
        --cut;
    return trimmed.left(cut) + u"…"_s;
}

} // namespace halvio
