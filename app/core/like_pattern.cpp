/*
 * Builds search patterns and or-filter terms from free text, in two layers: `escaped` protects the
 * pattern characters, then `doubleQuoted` protects the value that carries the pattern. Quoting
 * must come second so that the backslashes of the first layer are doubled and survive unquoting:
 * 50% becomes 50\% and then 50\\%.
 */
#include "app/core/like_pattern.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString LikePattern::escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'*') {
            out += u'_';
            continue;
        }
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

QString LikePattern::contains(const QString& text) {
    return u'*' + escaped(text) + u'*';
}

namespace {

QString doubleQuoted(const QString& text) {
    QString quoted = u"\""_s;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

} // namespace

QString LikePattern::quotedContains(const QString& text) {
    return doubleQuoted(u'%' + escaped(text) + u'%');
}

QString LikePattern::anyColumnContains(const QStringList& columns, const QString& text) {
    const QString quoted = quotedContains(text);
    QStringList parts;
    // Columns name and bio with the text ali give name.ilike."%ali%",bio.ilike."%ali%"; no columns
    // give an empty string.
    for (const QString& column : columns)
        parts.append(column + u".ilike."_s + quoted);
    return parts.join(u',');
}

bool LikePattern::containsLiterally(const QString& haystack, const QString& needle) {
    return haystack.contains(needle, Qt::CaseInsensitive);
}

} // namespace halvio
