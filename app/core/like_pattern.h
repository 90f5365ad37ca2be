#pragma once

#include <QString>

namespace halvio {

// A text matched by a LIKE pattern only as itself: the wildcards and the escape escaped.
inline QString escapeLikePattern(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

} // namespace halvio
