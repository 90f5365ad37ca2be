/*
 * Parses a filter text into conditions and writes them as an SQL expression. parse() splits the
 * text at top-level commas, then each part into column, optional negation, operator and values,
 * and rejects the whole filter at the first bad part. toSql() relies on those checks: it looks
 * operators up without testing them again and takes the first value as present. Compared values
 * travel as parameters, and columns must be in the caller's set.
 */
#include "backend/server/realtime_filter.h"

using namespace Qt::StringLiterals;

namespace halvio::backend {

namespace {

// Splits on `sep` outside double quotes and parentheses.
QStringList splitTop(const QString& text, QChar sep) {
    // Quotes and backslashes stay in the pieces for unquote() to handle. For example
    // a=in.(1,2),b=eq.3 gives a=in.(1,2) and b=eq.3, because the first comma is at depth 1.
    QStringList out;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            current += c;
            // An escaped character is copied along with its backslash, so \" does not end the
            // quoted part.
            if (c == u'\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (c == sep && depth == 0) {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece is added even when empty, so an empty text gives one empty piece, not an
    // empty list.
    out << current;
    return out;
}

// Text without a quote at both ends is returned unchanged. Inside quotes a backslash is dropped
// and the character after it kept: "a\"b" becomes a"b.
QString unquote(const QString& v) {
    if (v.size() < 2 || !v.startsWith(u'"') || !v.endsWith(u'"'))
        return v;
    QString out;
    for (qsizetype i = 1; i + 1 < v.size(); ++i) {
        // The bound keeps a backslash just before the closing quote from skipping onto that quote;
        // it is then kept as text.
        if (v[i] == u'\\' && i + 2 < v.size())
            ++i;
        out += v[i];
    }
    return out;
}

// Doubles inner quotes, so a column name cannot end its own identifier.
QString quoteIdent(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A PostgreSQL array literal whose elements are all quoted.
QString arrayLiteral(const QStringList& values) {
    // Quoting each element keeps commas, braces and the word NULL as plain text; a"b and c become
    // {"a\"b","c"}.
    QStringList quoted;
    for (QString v : values) {
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        quoted << u'"' + v + u'"';
    }
    return u'{' + quoted.join(u',') + u'}';
}

bool fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

std::optional<RealtimeFilter> RealtimeFilter::parse(const QString& text, QString* error) {
    RealtimeFilter filter;
    if (text.trimmed().isEmpty())
        return filter;
    static const QSet<QString> ops{u"eq"_s, u"neq"_s, u"lt"_s, u"lte"_s,
                                   u"gt"_s, u"gte"_s, u"in"_s, u"is"_s};
    for (const QString& part : splitTop(text, u',')) {
        // The first '=' ends the column, so the value may contain more of them. For
        // id=not.in.(1,2) the column is id, `rest` loses its "not." and the first dot then splits
        // in from (1,2).
        const qsizetype eq = part.indexOf(u'=');
        if (eq <= 0) {
            fail(error, QStringLiteral("filter condition without '='"));
            return std::nullopt;
        }
        Condition c;
        c.column = part.left(eq).trimmed();
        QString rest = part.mid(eq + 1);
        if (rest.startsWith(u"not.")) {
            c.negated = true;
            rest = rest.mid(4);
        }
        const qsizetype dot = rest.indexOf(u'.');
        if (dot <= 0) {
            fail(error, QStringLiteral("filter condition without operator"));
            return std::nullopt;
        }
        c.op = rest.left(dot);
        const QString value = rest.mid(dot + 1);
        if (!ops.contains(c.op)) {
            fail(error, QStringLiteral("unsupported filter operator"));
            return std::nullopt;
        }
        if (c.op == u"in") {
            if (!value.startsWith(u'(') || !value.endsWith(u')')) {
                fail(error, QStringLiteral("in filter needs a list in parentheses"));
                return std::nullopt;
            }
            // Commas inside quotes do not split the list. An empty pair of parentheses gives one
            // empty string as its value.
            for (const QString& v : splitTop(value.mid(1, value.size() - 2), u','))
                c.values << unquote(v.trimmed());
        } else if (c.op == u"is") {
            static const QSet<QString> allowed{u"null"_s, u"true"_s, u"false"_s, u"unknown"_s};
            if (!allowed.contains(value.toLower())) {
                fail(error, QStringLiteral("is filter takes null, true, false or unknown"));
                return std::nullopt;
            }
            // Stored in lower case and limited to the four words, since toSql() puts it into the
            // SQL text itself.
            c.values << value.toLower();
        } else {
            c.values << unquote(value);
        }
        // Catches a column of blanks only, which passes the position test above and becomes empty
        // by trimming.
        if (c.column.isEmpty()) {
            fail(error, QStringLiteral("filter condition without column"));
            return std::nullopt;
        }
        filter.m_conditions << c;
    }
    return filter;
}

std::optional<QString> RealtimeFilter::toSql(const QString& alias, const QSet<QString>& columns,
                                             QStringList& params,
                                             const Placeholder& placeholder) const {
    if (m_conditions.isEmpty())
        return QStringLiteral("true");
    // The number is the size of `params`, so the value must be appended before this is called.
    // With two parameters already there, the next becomes $3.
    const auto value = [&](const QString& column, bool list) -> QString {
        return placeholder ? placeholder(params.size(), column, list)
                           : u'$' + QString::number(params.size());
    };
    QStringList parts;
    for (const Condition& c : m_conditions) {
        if (!columns.contains(c.column))
            return std::nullopt;
        const QString col = alias + u'.' + quoteIdent(c.column);
        QString expr;
        if (c.op == u"is") {
            expr = col + u" is " + c.values.first(); // one of four fixed words
        } else if (c.op == u"in") {
            params << arrayLiteral(c.values);
            // The whole list is one array parameter, so its length does not change the SQL.
            expr = col + u" = any(" + value(c.column, true) + u')';
        } else {
            static const QHash<QString, QString> sqlOps{{u"eq"_s, u"="_s}, {u"neq"_s, u"<>"_s},
                                                        {u"lt"_s, u"<"_s}, {u"lte"_s, u"<="_s},
                                                        {u"gt"_s, u">"_s}, {u"gte"_s, u">="_s}};
            // With alias t and no earlier parameters, age=gt.5 gives coalesce(t."age" > $1, false)
            // and 5 in `params`.
            params << c.values.first();
            expr = col + u' ' + sqlOps.value(c.op) + u' ' + value(c.column, false);
        }
        // A comparison with NULL is unknown: the row does not match, negated or not.
        parts << (c.negated ? QString(u"coalesce(not (" + expr + u"), false)")
                            : QString(u"coalesce(" + expr + u", false)"));
    }
    return parts.join(u" and ");
}

} // namespace halvio::backend
