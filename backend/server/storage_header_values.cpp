/*
 * Checks header values against anchored grammars and hands back a trimmed or rewritten copy, or
 * nullopt. Both parsers trim first, then require isSafe, then match, so a value passes only if it
 * is printable ASCII and fits as a whole.
 */
#include "backend/server/storage_header_values.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace halvio::backend {

namespace {

// RFC 9110 token characters.
const QString kToken = u"[!#$%&'*+.^_`|~0-9A-Za-z-]+"_s;
// Inside the quotes, a bare quote or backslash must be escaped with a backslash.
const QString kQuoted = uR"("(?:[\x20\x21\x23-\x5b\x5d-\x7e]|\\[\x20-\x7e])*")"_s;

} // namespace

// Tab is refused too. Empty text passes, so the callers' grammars have to turn it away.
bool StorageHeaderValues::isSafe(const QString& value) {
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return false;
    return true;
}

std::optional<QString> StorageHeaderValues::contentType(const QString& value) {
    static const QRegularExpression grammar(u"^"_s + kToken + u"/"_s + kToken +
                                            u"(?:[ \\t]*;[ \\t]*"_s + kToken + u"=(?:"_s + kToken +
                                            u"|"_s + kQuoted + u"))*$"_s);
    const QString trimmed = value.trimmed();
    if (!isSafe(trimmed) || !grammar.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> StorageHeaderValues::cacheControl(const QString& value) {
    static const QRegularExpression seconds(u"^[0-9]{1,10}$"_s);
    static const QRegularExpression directive(u"^"_s + kToken + u"(?:=(?:"_s + kToken + u"|"_s +
                                              kQuoted + u"))?$"_s);
    const QString trimmed = value.trimmed();
    if (!isSafe(trimmed))
        return std::nullopt;
    // Tested before the directives, since digits also form a token: "3600" becomes "max-age=3600".
    if (seconds.match(trimmed).hasMatch())
        return u"max-age="_s + trimmed;
    const QStringList parts = trimmed.split(u',');
    QStringList out;
    // One bad part refuses the whole list, including the empty part a trailing comma leaves.
    for (const QString& part : parts) {
        const QString d = part.trimmed();
        if (!directive.match(d).hasMatch())
            return std::nullopt;
        out << d;
    }
    return out.join(u", "_s);
}

bool StorageHeaderValues::servedInline(const QString& mime) {
    static const QStringList types{u"image/png"_s,  u"image/jpeg"_s, u"image/gif"_s,
                                   u"image/webp"_s, u"image/avif"_s, u"image/bmp"_s,
                                   u"text/plain"_s};
    // Parameters and case are ignored: "Text/Plain; charset=utf-8" compares as text/plain.
    const QString m = mime.section(u';', 0, 0).trimmed().toLower();
    return types.contains(m) || m.startsWith(u"video/"_s) || m.startsWith(u"audio/"_s);
}

} // namespace halvio::backend
