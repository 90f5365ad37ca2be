/*
 * Turns URL query parameters into a tree of nodes, one per embedded resource, each with its
 * selected items, filters, order, limit and offset. RestQuery::parse reads select first to build
 * the tree, then finds the node each other key addresses and hands the value to the matching
 * parser. Select, field and order text is read with a cursor; logic trees and lists are first
 * split at top-level commas. Names are checked for form only. The first failure ends the parse,
 * with its reason in the error text.
 */
#include "backend/server/rest_query.h"

#include <QRegularExpression>

#include <algorithm>

namespace halvio::backend {

namespace {

// A space counts as part of a bare name, so `first name` needs no quotes in a filter or an order.
// In a select it does, as parseSelect strips unquoted whitespace before the cursor sees it.
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char(' ');
}

bool isIndex(const QString& key) {
    bool ok = false;
    key.toLongLong(&ok);
    return ok;
}

const QStringList kAggregates = {QStringLiteral("count"), QStringLiteral("sum"),
                                 QStringLiteral("avg"), QStringLiteral("min"),
                                 QStringLiteral("max")};

// A small cursor over the select text.
struct Cursor {
    // Held by reference, so the text must outlive the cursor and stay unchanged while it is read.
    const QString& s;
    qsizetype i = 0;
    bool atEnd() const { return i >= s.size(); }
    QChar peek(qsizetype o = 0) const { return i + o < s.size() ? s.at(i + o) : QChar(); }
    bool eat(QLatin1String t) {
        if (QStringView(s).mid(i).startsWith(t)) {
            i += t.size();
            return true;
        }
        return false;
    }
    // An identifier or a double-quoted name.
    bool name(QString* out) {
        out->clear();
        if (peek() == QLatin1Char('"')) {
            ++i;
            while (!atEnd() && peek() != QLatin1Char('"'))
                *out += s.at(i++);
            if (atEnd())
                return false;
            ++i;
            return !out->isEmpty();
        }
        // A dash belongs to the name unless it starts an arrow.
        while (!atEnd() &&
               (isIdentChar(peek()) ||
                (peek() == QLatin1Char('-') && peek(1) != QLatin1Char('>') && !out->isEmpty())))
            *out += s.at(i++);
        return !out->isEmpty();
    }
};

// A JSON key: a double-quoted name, or any characters but the reserved `.,>()`, up to the next
// arrow or cast.
bool jsonKey(Cursor& c, QString* out) {
    if (c.peek() == QLatin1Char('"'))
        return c.name(out);
    // A single colon stays in the key and a double one ends it: `a:b::text` gives the key `a:b`
    // and leaves `::text` for the caller's cast.
    out->clear();
    static const QString reserved = QStringLiteral(".,>()");
    while (!c.atEnd() && !reserved.contains(c.peek()) &&
           !(c.peek() == QLatin1Char('-') && c.peek(1) == QLatin1Char('>')) &&
           !(c.peek() == QLatin1Char(':') && c.peek(1) == QLatin1Char(':')))
        *out += c.s.at(c.i++);
    return !out->isEmpty();
}

// JSON path steps after a column name: ->key or ->>key, any number (a step after ->> applies
// to text, which the database refuses as it does for any operator on a wrong type). `why`:
// what was unexpected where the cursor stopped.
bool parsePathAt(Cursor& c, RestQuery::Field* f, QString* why = nullptr) {
    f->path.clear();
    auto fail = [&](const QString& expecting) {
        if (why)
            *why = (c.atEnd() ? QStringLiteral("unexpected end of input")
                              : QStringLiteral("unexpected \"%1\"").arg(c.peek())) +
                   QStringLiteral(" expecting ") + expecting;
        return false;
    };
    for (;;) {
        bool text = false;
        // `->>` is tried before `->`, which is its prefix: the other way round, the leftover `>`
        // would be met as the start of a key and refused. `data->items->-1->>name` gives the steps
        // `items`, `-1` and `name`, the last with asText set.
        if (c.eat(QLatin1String("->>")))
            text = true;
        else if (!c.eat(QLatin1String("->")))
            break;
        RestQuery::JsonStep step;
        step.asText = text;
        // Array indexes may be negative (-1 = last): a leading dash wants a digit.
        if (c.peek() == QLatin1Char('-')) {
            ++c.i;
            if (!c.peek().isDigit())
                return fail(QStringLiteral("digit"));
            step.key = QStringLiteral("-");
        }
        QString k;
        if (!jsonKey(c, &k))
            return fail(QStringLiteral("\"-\", digit or any non reserved character different "
                                       "from: .,>()"));
        step.key += k;
        f->path.append(step);
    }
    return true;
}

bool parseFieldAt(Cursor& c, RestQuery::Field* f) {
    return c.name(&f->column) && parsePathAt(c, f);
}

bool parseItems(Cursor& c, QList<RestQuery::SelectItem>* out, int depth, QString* error);

// Tries the forms in an order that keeps them apart. A name alone cannot tell a column from an
// embed, so it is read first and the character after it decides: `!` or `(` makes an embed. On
// failure `item` may be half filled.
bool parseItem(Cursor& c, RestQuery::SelectItem* item, int depth, QString* error) {
    using Kind = RestQuery::SelectItem::Kind;
    if (c.eat(QLatin1String("*"))) {
        item->kind = Kind::Star;
        return true;
    }
    if (c.eat(QLatin1String("..."))) {
        item->spread = true;
    }
    QString first;
    const qsizetype start = c.i;
    if (!c.name(&first)) {
        *error = QStringLiteral("unexpected \"%1\" in select").arg(c.s.mid(c.i, 20));
        return false;
    }
    // One colon makes what was read an alias, two make it a column with a cast.
    // `total:amount::text` has alias `total`, column `amount` and cast `text`, while
    // `amount::text` has no alias.
    if (c.peek() == QLatin1Char(':') && c.peek(1) != QLatin1Char(':')) {
        ++c.i;
        item->alias = first;
        if (c.eat(QLatin1String("...")))
            item->spread = true;
        if (!c.name(&first)) {
            *error = QStringLiteral("expected a name after alias \"%1\"").arg(item->alias);
            return false;
        }
    }
    // count() at the top level, or as an aggregate on its own.
    if (!item->spread && first == QLatin1String("count") && c.eat(QLatin1String("()"))) {
        // Only the exact text `count()` gets here. `count` alone is a column of that name and
        // `count(id)` is an embed called `count`, since the empty parentheses did not match.
        item->kind = Kind::CountAll;
        item->aggregate = QStringLiteral("count");
        if (c.eat(QLatin1String("::")) && !c.name(&item->aggregateCast)) {
            *error = QStringLiteral("expected a type after ::");
            return false;
        }
        return true;
    }
    if (c.peek() == QLatin1Char('!') || c.peek() == QLatin1Char('(')) {
        item->kind = Kind::Embed;
        item->relation = first;
        // `inner` sets a flag, `left` is accepted and changes nothing, and other words are kept in
        // order: `orders!fk!inner(id)` ends with relation `orders`, the hint `fk` and inner set.
        while (c.eat(QLatin1String("!"))) {
            QString hint;
            if (!c.name(&hint)) {
                *error = QStringLiteral("expected a hint after ! in select");
                return false;
            }
            if (hint == QLatin1String("inner"))
                item->inner = true;
            else if (hint != QLatin1String("left"))
                item->hints.append(hint);
        }
        if (!c.eat(QLatin1String("("))) {
            *error = QStringLiteral("expected ( after embedded resource \"%1\"").arg(first);
            return false;
        }
        // Bounds the recursion between parseItem and parseItems, whose depth the request text
        // decides. The top level is depth 0, so kMaxDepth embeds may nest inside one another and
        // one more is refused.
        if (depth >= RestQuery::kMaxDepth) {
            *error = QStringLiteral("select nests too deeply");
            return false;
        }
        item->node = std::make_shared<RestQuery::Node>();
        // Stays set for empty parentheses, so `orders()` is an embed with no selected items,
        // unlike an empty top-level select, which parse turns into a star.
        item->node->selectGiven = true;
        if (c.peek() != QLatin1Char(')') && !parseItems(c, &item->node->select, depth + 1, error))
            return false;
        if (!c.eat(QLatin1String(")"))) {
            *error = QStringLiteral("expected ) to close \"%1\"").arg(first);
            return false;
        }
        return true;
    }
    if (item->spread) {
        *error = QStringLiteral("... needs an embedded resource");
        return false;
    }
    item->kind = Kind::Field;
    item->field.column = first;
    QString why;
    if (!parsePathAt(c, &item->field, &why)) {
        *error =
            !why.isEmpty()
                ? why
                : QStringLiteral("malformed field in select near \"%1\"").arg(c.s.mid(start, 20));
        return false;
    }
    // Two casts are possible, one on each side of the aggregate: `amount::int.sum()::text` casts
    // the field to `int`, sums it and casts the sum to `text`. The first is complete here because
    // name() stops at the dot.
    if (c.eat(QLatin1String("::")) && !c.name(&item->cast)) {
        *error = QStringLiteral("expected a type after ::");
        return false;
    }
    if (c.peek() == QLatin1Char('.')) {
        ++c.i;
        QString agg;
        if (!c.name(&agg) || !kAggregates.contains(agg) || !c.eat(QLatin1String("()"))) {
            *error = QStringLiteral("unknown aggregate in select");
            return false;
        }
        item->aggregate = agg;
        if (c.eat(QLatin1String("::")) && !c.name(&item->aggregateCast)) {
            *error = QStringLiteral("expected a type after ::");
            return false;
        }
    }
    return true;
}

// Reads items until something other than a comma follows and leaves the cursor there without
// judging it: parseSelect wants the end of the text, an embed wants `)`. A trailing comma fails,
// as an item must follow it.
bool parseItems(Cursor& c, QList<RestQuery::SelectItem>* out, int depth, QString* error) {
    for (;;) {
        RestQuery::SelectItem item;
        if (!parseItem(c, &item, depth, error))
            return false;
        out->append(std::move(item));
        if (!c.eat(QLatin1String(",")))
            return true;
    }
}

// Splits at commas outside parentheses, braces and double quotes.
QStringList splitTop(const QString& s, bool* ok) {
    // One counter serves all three kinds of bracket, so balance is checked but not that the kinds
    // match. Pieces keep their quotes, backslashes and spaces, which unquote and the positions in
    // parseOrder depend on: `a,"b,c",{1,2}` gives `a`, `"b,c"` and `{1,2}`. Empty text gives one
    // empty piece.
    QStringList out;
    int depth = 0;
    bool quoted = false;
    QString cur;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        if (quoted) {
            cur += ch;
            if (ch == QLatin1Char('\\') && i + 1 < s.size())
                cur += s.at(++i);
            else if (ch == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (ch == QLatin1Char('"'))
            quoted = true;
        else if (ch == QLatin1Char('(') || ch == QLatin1Char('{') || ch == QLatin1Char('['))
            ++depth;
        else if (ch == QLatin1Char(')') || ch == QLatin1Char('}') || ch == QLatin1Char(']'))
            --depth;
        if (depth < 0) {
            *ok = false;
            return {};
        }
        if (ch == QLatin1Char(',') && depth == 0) {
            out.append(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    *ok = !quoted && depth == 0;
    out.append(cur);
    return out;
}

// Strips one pair of outer quotes and undoes backslash escapes. Text not quoted at both ends comes
// back untouched, so a lone `"` stays as it is.
QString unquote(const QString& v) {
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) {
        QString out;
        for (qsizetype i = 1; i + 1 < v.size(); ++i) {
            // The bound keeps the closing quote from being taken as the escaped character: a
            // backslash right before it is kept as text.
            if (v.at(i) == QLatin1Char('\\') && i + 2 < v.size())
                ++i;
            out += v.at(i);
        }
        return out;
    }
    return v;
}

const QStringList kOps = {
    QStringLiteral("eq"),     QStringLiteral("neq"),   QStringLiteral("gt"),
    QStringLiteral("gte"),    QStringLiteral("lt"),    QStringLiteral("lte"),
    QStringLiteral("like"),   QStringLiteral("ilike"), QStringLiteral("match"),
    QStringLiteral("imatch"), QStringLiteral("is"),    QStringLiteral("isdistinct"),
    QStringLiteral("in"),     QStringLiteral("cs"),    QStringLiteral("cd"),
    QStringLiteral("ov"),     QStringLiteral("sl"),    QStringLiteral("sr"),
    QStringLiteral("nxr"),    QStringLiteral("nxl"),   QStringLiteral("adj"),
    QStringLiteral("fts"),    QStringLiteral("plfts"), QStringLiteral("phfts"),
    QStringLiteral("wfts")};

// Parsec's way of naming what it met: a quoted character, or the end of the input.
QString unexpected(const QString& text, qsizetype at) {
    return at < text.size() ? QStringLiteral("unexpected \"%1\"").arg(text.at(at))
                            : QStringLiteral("unexpected end of input");
}

// "[not.]op[(mod)].value" into `out` (field already set); `at` is where a failure lies.
bool parseOpValue(const QString& text, RestQuery::Condition* out, QString* error,
                  qsizetype* at = nullptr) {
    // Parsing starts after an optional `not.`, and failAt adds `start` back so that positions
    // refer to the whole text: for `not.foo.1` the failure is at 4, the `f`. Only one `not.` is
    // taken; a second is looked up as an operator and refused.
    qsizetype start = 0;
    if (text.startsWith(QLatin1String("not."))) {
        out->negated = !out->negated;
        start = 4;
    }
    const QString rest = text.mid(start);
    auto failAt = [&](qsizetype i, const QString& message) {
        if (at)
            *at = start + i;
        *error = message;
        return false;
    };
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i).isLetter())
        ++i;
    out->op = rest.left(i);
    if (!kOps.contains(out->op))
        return failAt(0,
                      unexpected(rest, 0) +
                          (start ? QStringLiteral(" expecting operator (eq, gt, ...)")
                                 : QStringLiteral(" expecting \"not\" or operator (eq, gt, ...)")));
    // The modifier ends at the first `)` and is not checked against the operator:
    // `fts(english).cat` gives op `fts`, modifier `english` and value `cat`.
    if (i < rest.size() && rest.at(i) == QLatin1Char('(')) {
        const qsizetype close = rest.indexOf(QLatin1Char(')'), i);
        if (close < 0)
            return failAt(rest.size(),
                          unexpected(rest, rest.size()) + QStringLiteral(" expecting \")\""));
        out->modifier = rest.mid(i + 1, close - i - 1);
        i = close + 1;
    }
    if (i >= rest.size() || rest.at(i) != QLatin1Char('.'))
        return failAt(i, unexpected(rest, i) + QStringLiteral(" expecting \".\""));
    out->value = rest.mid(i + 1);
    return true;
}

bool parseConditionList(const QString& inner, RestQuery::Condition* parent, int depth,
                        QString* error);

// Decides between a nested tree and a single comparison. A column named `or` still works, since a
// tree also needs a parenthesis after the word. `not.` in front negates a tree, while a comparison
// carries it after the column, as in `age.not.gt.5`.
bool parseTreeItem(const QString& item, RestQuery::Condition* out, int depth, QString* error) {
    QString s = item;
    // A nested tree: `and(…)`, `not.or(…)`, spaces allowed before its parenthesis and after it.
    static const QRegularExpression tree(QStringLiteral("^(not\\.)?(and|or) *\\("));
    const QRegularExpressionMatch m = tree.match(s);
    QString closed = s;
    while (closed.endsWith(QLatin1Char(' ')))
        closed.chop(1);
    if (m.hasMatch() && closed.endsWith(QLatin1Char(')'))) {
        if (depth >= RestQuery::kMaxDepth) {
            *error = QStringLiteral("logic tree nests too deeply");
            return false;
        }
        out->kind = m.captured(2) == QLatin1String("and") ? RestQuery::Condition::Kind::And
                                                          : RestQuery::Condition::Kind::Or;
        out->negated = m.capturedLength(1) > 0;
        // The whole match includes the `(`, so the slice is what lies between the outer
        // parentheses: for `not.or(a.eq.1,b.eq.2)` open is 7 and the 13 characters `a.eq.1,b.eq.2`
        // go down a level.
        const qsizetype open = m.capturedLength();
        return parseConditionList(closed.mid(open, closed.size() - open - 1), out, depth + 1,
                                  error);
    }
    // field.op.value: the field ends at the first '.' outside a JSON path key.
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot <= 0) {
        *error = QStringLiteral("failed to parse logic tree item \"%1\"").arg(s.left(40));
        return false;
    }
    out->kind = RestQuery::Condition::Kind::Leaf;
    if (!RestQuery::parseField(s.left(dot), &out->field)) {
        *error = QStringLiteral("malformed column \"%1\"").arg(s.left(dot).left(40));
        return false;
    }
    if (!parseOpValue(s.mid(dot + 1), out, error))
        return false;
    // Values inside a tree may be double-quoted; spaces after a list only separate it from
    // the next item.
    if (out->op != QLatin1String("in"))
        out->value = unquote(out->value);
    else
        while (out->value.endsWith(QLatin1Char(' ')))
            out->value.chop(1);
    return true;
}

// Appends one child per item to `parent`, whose kind and negation the caller has already set. An
// empty item, as after a trailing comma, has no dot and fails in parseTreeItem.
bool parseConditionList(const QString& inner, RestQuery::Condition* parent, int depth,
                        QString* error) {
    bool ok = true;
    const QStringList items = splitTop(inner, &ok);
    if (inner.trimmed().isEmpty()) {
        *error = QStringLiteral("unexpected \")\" expecting field name (* or [a..z0..9_$]), "
                                "negation operator (not) or logic operator (and, or)");
        return false;
    }
    if (!ok) {
        *error = QStringLiteral("failed to parse logic tree \"(%1)\"").arg(inner.left(60));
        return false;
    }
    for (const QString& raw : items) {
        // Spaces after a comma only separate.
        QString item = raw;
        while (item.startsWith(QLatin1Char(' ')))
            item.remove(0, 1);
        RestQuery::Condition c;
        if (!parseTreeItem(item, &c, depth, error))
            return false;
        parent->children.append(std::move(c));
    }
    return true;
}

// `out` is written only on success. Zero is allowed; empty text, letters and numbers beyond 64
// bits fail the conversion.
bool parseCount(const QString& v, std::optional<qint64>* out) {
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || n < 0)
        return false;
    *out = n;
    return true;
}

} // namespace

// Walks back over array indexes to the last real key: `data->items->0` is named `items`, and
// `data->0`, with no key at all, takes the column name `data`.
QString RestQuery::Field::outputName() const {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (!isIndex(path.at(i).key))
            return path.at(i).key;
    return column;
}

// The field must use up the whole text, so a cast after the path is refused: `a::text` stops at
// the colon and fails. `out` may be partly filled then.
bool RestQuery::parseField(const QString& text, Field* out) {
    Cursor c{text};
    return parseFieldAt(c, out) && c.atEnd();
}

bool RestQuery::parseSelect(const QString& text, QList<SelectItem>* out, QString* error,
                            qsizetype* at) {
    // Whitespace outside quotes carries no meaning.
    QString s;
    bool quoted = false;
    for (QChar ch : text) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        if (quoted || !ch.isSpace())
            s += ch;
    }
    if (s.isEmpty())
        return true;
    Cursor c{s};
    const bool parsed = parseItems(c, out, 0, error);
    // parseItems stops quietly at whatever is not a comma, so leftover text is caught here: `id)`
    // fails on the `)`.
    if (parsed && !c.atEnd())
        *error = unexpected(s, c.i);
    if (at)
        *at = c.i;
    if (!parsed || !c.atEnd())
        return false;
    return true;
}

bool RestQuery::parseLogic(const QString& text, bool negated, Condition::Kind kind, Condition* out,
                           QString* error, qsizetype* at) {
    if (!text.startsWith(QLatin1Char('('))) {
        if (at)
            *at = 0;
        *error = unexpected(text, 0) + QStringLiteral(" expecting \"(\"");
        return false;
    }
    // The tree ends at the parenthesis that closes its first; what follows it is not read
    // (`and=(a.eq.1,b.eq.2))` is the tree of two items), as the reference's parser does.
    qsizetype close = -1;
    // splitTop would reject an extra `)` after the tree, so its end is found here first. Quoted
    // stretches are skipped so that parentheses inside a value do not count. The depth is lowered
    // inside the condition itself, for unquoted `)` only.
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size() && close < 0; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('\\'))
                ++i;
            else if (ch == QLatin1Char('"'))
                quoted = false;
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('(')) {
            ++depth;
        } else if (ch == QLatin1Char(')') && --depth == 0) {
            close = i;
        }
    }
    if (close < 0) {
        if (at)
            *at = text.size();
        *error = unexpected(text, text.size()) + QStringLiteral(" expecting \")\"");
        return false;
    }
    out->kind = kind;
    out->negated = negated;
    // Failures inside the tree all point just past the opening parenthesis, as parseConditionList
    // gives no position. parse adds the length of the word: the bad item in `or=(x)` is at 1 + 2 =
    // 3, shown as column 4.
    if (at)
        *at = 1;
    return parseConditionList(text.mid(1, close - 1), out, 0, error);
}

// The value is kept exactly as sent, unlike one inside a logic tree: `name=eq."x"` keeps its
// quotes and `or=(name.eq."x")` drops them. If the column is malformed `at` is left alone, so
// callers set it beforehand.
bool RestQuery::parseFilter(const QString& column, const QString& value, Condition* out,
                            QString* error, qsizetype* at) {
    out->kind = Condition::Kind::Leaf;
    if (!parseField(column, &out->field)) {
        *error = QStringLiteral("malformed column \"%1\"").arg(column.left(40));
        return false;
    }
    return parseOpValue(value, out, error, at);
}

// Appends the items of a list to `out`: `("a,b",c)` gives `a,b` and `c`. False means the outer
// parentheses are missing or the inside could not be split; items may have been appended by then.
bool RestQuery::parseList(const QString& text, QStringList* out) {
    if (!text.startsWith(QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        return false;
    // Spaces after the opening parenthesis only separate; nothing else is the empty list.
    QString inner = text.mid(1, text.size() - 2);
    while (inner.startsWith(QLatin1Char(' ')))
        inner.remove(0, 1);
    if (inner.isEmpty())
        return true;
    bool ok = true;
    const QStringList items = splitTop(inner, &ok);
    // Unbalanced braces and brackets come here too, as long as no parenthesis is involved:
    // `({a,b)` gives `{a` and `b`. Every comma splits and nothing is unquoted.
    if (!ok && !inner.contains(QLatin1Char('(')) && !inner.contains(QLatin1Char(')'))) {
        // An unmatched quote is a value of its own: in.(") is the one-character text.
        for (const QString& item : inner.split(QLatin1Char(',')))
            out->append(item);
        return true;
    }
    for (const QString& item : items)
        out->append(unquote(item));
    return ok;
}

// Each term is a field, or an embed's field in parentheses, then an optional direction and an
// optional nulls order: `name.desc.nullslast,orders(id).asc`. On failure `out` may hold the
// earlier terms.
bool RestQuery::parseOrder(const QString& text, QList<OrderTerm>* out, QString* error,
                           qsizetype* at) {
    bool ok = true;
    const QStringList items = splitTop(text, &ok);
    if (!ok) {
        if (at)
            *at = 0;
        *error = QStringLiteral("unbalanced parentheses or quotes");
        return false;
    }
    // Counts the pieces and the commas between them. In `a.asc, b.foo` the second piece starts at
    // 6 and its item at 7, after the space; `foo` begins 2 into the item, so the failure is at 9,
    // which failedToParse shows as column 10.
    qsizetype offset = 0;
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        // Failures point into the whole text: the item's start plus the cursor.
        const qsizetype itemAt = offset + raw.indexOf(item);
        offset += raw.size() + 1;
        OrderTerm t;
        Cursor c{item};
        auto fail = [&](qsizetype i, const QString& message) {
            if (at)
                *at = itemAt + i;
            *error = message;
            return false;
        };
        Field first;
        if (!parseFieldAt(c, &first))
            return fail(c.i, unexpected(item, c.i));
        // A parenthesis means that the name just read was an embed: `orders(total)` orders by the
        // field `total` of `orders`. An embed name with a JSON path is refused.
        if (c.eat(QLatin1String("("))) {
            t.embed = first.column;
            if (!first.path.isEmpty() || !parseFieldAt(c, &t.field) || !c.eat(QLatin1String(")")))
                return fail(c.i, unexpected(item, c.i));
        } else {
            t.field = first;
        }
        // A direction, then a nulls order, each after a dot. The failures read as the
        // reference's: the first keyword offered tells the character that is unexpected.
        static const QStringList modifiers = {QStringLiteral("asc"), QStringLiteral("desc"),
                                              QStringLiteral("nullsfirst"),
                                              QStringLiteral("nullslast")};
        // Any keyword sets `directed`, after which only the nulls words are offered, so
        // `a.asc.desc` is refused. Nothing may follow a nulls word, so `a.nullsfirst.desc` is
        // refused too, though `a.nullsfirst` alone is allowed.
        bool nulls = false;
        bool directed = false;
        while (!c.atEnd()) {
            if (c.peek() != QLatin1Char('.'))
                return fail(c.i, !directed ? unexpected(item, c.i)
                                           : QStringLiteral("unexpected '%1' expecting delimiter "
                                                            "(.), \",\" or end of input")
                                                 .arg(c.peek()));
            const qsizetype start = ++c.i;
            const QStringList offered = directed ? modifiers.mid(2) : modifiers;
            const QStringView rest = QStringView(item).mid(start);
            const auto match = std::find_if(offered.cbegin(), offered.cend(),
                                            [&](const QString& m) { return rest.startsWith(m); });
            if (match == offered.cend()) {
                const QString& first = offered.front();
                // Skips what the word shares with the first keyword on offer to find the character
                // the message names, while the position stays at the start of the word: for
                // `a.desc.nullsx` that keyword is `nullsfirst`, k is 5 and the message names `x`.
                qsizetype k = 0;
                while (k < rest.size() && k < first.size() && rest.at(k) == first.at(k))
                    ++k;
                QStringList quoted;
                for (const QString& m : offered)
                    quoted.append(QLatin1Char('"') + m + QLatin1Char('"'));
                return fail(start, unexpected(item, start + k) + QStringLiteral(" expecting ") +
                                       quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")) +
                                       QStringLiteral(" or ") + quoted.back());
            }
            // A keyword need only start the rest, so `ascx` matches `asc` here; the stray `x` is
            // caught on the next turn, where only a dot is accepted.
            c.i = start + match->size();
            if (match->startsWith(QLatin1String("nulls"))) {
                t.nulls = *match == QLatin1String("nullsfirst") ? 1 : 2;
                nulls = true;
            } else {
                t.descending = *match == QLatin1String("desc");
            }
            directed = true;
            if (nulls && !c.atEnd())
                return fail(c.i, QStringLiteral("unexpected '%1' expecting \",\" or end of input")
                                     .arg(c.peek()));
        }
        out->append(t);
    }
    return true;
}

// Puts the place of the failure in errorMessage, while its reason stays in the caller's `error`.
// `at` counts from 0 and the column from 1. The result is false so that callers can fail in one
// statement.
bool RestQuery::failedToParse(const QString& what, const QString& value, qsizetype at) {
    errorMessage = QStringLiteral("\"failed to parse %1 (%2)\" (line 1, column %3)")
                       .arg(what, value)
                       .arg(at + 1);
    return false;
}

// Follows a dotted path such as `orders.items` from the root, one embed at a time. Null means a
// step was not found, and `missing` names the first such step. Where two embeds share a name the
// later one is taken. The node still belongs to the tree.
RestQuery::Node* RestQuery::embed(const QString& path, QString* missing) {
    Node* node = &root;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        Node* next = nullptr;
        for (auto& item : node->select)
            if (item.kind == SelectItem::Kind::Embed && item.name() == part)
                next = item.node.get();
        if (!next) {
            if (missing)
                *missing = part;
            return nullptr;
        }
        node = next;
    }
    return node;
}

// Repeated parameters add up for filters, order and on_conflict, while a later select, columns or
// limit replaces the earlier one. On failure the query keeps what was read up to then and is not
// fit for use.
bool RestQuery::parse(const QList<QPair<QString, QString>>& params, const QStringList& skip,
                      QString* error) {
    // select first: the other parameters address its embeds.
    for (const auto& [key, value] : params)
        if (key == QLatin1String("select")) {
            root.select.clear();
            root.selectGiven = true;
            qsizetype at = 0;
            if (!parseSelect(value, &root.select, error, &at))
                return failedToParse(QStringLiteral("select parameter"), value, at);
        }
    // An empty select is every column, as no select at all.
    if (root.select.isEmpty() && root.selectGiven)
        root.selectGiven = false;
    // selectGiven stays false beside the added star, so this can still be told from a `*` that was
    // written out.
    if (!root.selectGiven) {
        SelectItem star;
        star.kind = SelectItem::Kind::Star;
        root.select.append(star);
    }

    // "not.or" before "or": "emb.not.or" must not split as "emb.not" + "or".
    static const QStringList logicKeys = {QStringLiteral("not.or"), QStringLiteral("not.and"),
                                          QStringLiteral("or"), QStringLiteral("and")};
    // Keys in `skip` are passed over unread. A key with no meaning of its own falls through to the
    // last branch and is read as a filter, so an unknown parameter such as `foo=1` fails for lack
    // of an operator.
    for (const auto& [key, value] : params) {
        if (key == QLatin1String("select") || skip.contains(key))
            continue;
        if (key == QLatin1String("on_conflict")) {
            for (const QString& c : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                onConflict.append(c.trimmed());
            continue;
        }
        if (key == QLatin1String("columns")) {
            QStringList cols;
            for (const QString& c : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                cols.append(unquote(c.trimmed()));
            // Naming no column is a malformed list, not an insert of defaults.
            if (cols.isEmpty()) {
                *error = QStringLiteral("unexpected end of input expecting field name (* or "
                                        "[a..z0..9_$])");
                return failedToParse(QStringLiteral("columns parameter"), value, value.size());
            }
            columns = cols;
            continue;
        }
        // Split "emb.path.word" into the embed path and the last word (logic keys keep "not.").
        QString path, word = key;
        // A logic word may itself hold a dot, so it is matched at the end of the key before the
        // last dot is looked for: `orders.not.or` has 13 characters, less 6 for `not.or` and 1 for
        // the dot, which leaves the path `orders`. The dot in the test keeps a column such as
        // `color` from matching `or`.
        bool logic = false;
        for (const QString& lk : logicKeys)
            if (key == lk || key.endsWith(QLatin1Char('.') + lk)) {
                word = lk;
                path = key.left(key.size() - lk.size() - (key == lk ? 0 : 1));
                logic = true;
                break;
            }
        if (!logic) {
            // Only the last dot splits: `orders.items.price` is the word `price` on the embed
            // `orders.items`.
            const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
            if (dot > 0) {
                path = key.left(dot);
                word = key.mid(dot + 1);
            }
        }
        QString missing;
        Node* node = path.isEmpty() ? &root : embed(path, &missing);
        if (!node) {
            // "a.b" may still be a column filter with a dotted JSON key; treat as unknown embed.
            // The answer names the step that leads nowhere, not the whole path.
            errorCode = QStringLiteral("PGRST108");
            errorHint =
                QStringLiteral("Verify that '%1' is included in the 'select' query parameter.")
                    .arg(missing.left(60));
            *error = QStringLiteral("'%1' is not an embedded resource in this request")
                         .arg(missing.left(60));
            return false;
        }
        if (word == QLatin1String("order")) {
            qsizetype at = 0;
            if (!parseOrder(value, &node->order, error, &at))
                return failedToParse(QStringLiteral("order"), value, at);
        } else if (word == QLatin1String("limit")) {
            if (!parseCount(value, &node->limit)) {
                // parseCount also fails on text that is no number, so the value is read again to
                // tell the two apart: `-1` converts and gets PGRST103, while `abc` or a number
                // beyond 64 bits gets the plain message.
                bool number = false;
                value.toLongLong(&number);
                if (number) {
                    // A negative limit is a range that cannot be served.
                    errorCode = QStringLiteral("PGRST103");
                    *error = QStringLiteral("Limit should be greater than or equal to zero.");
                } else {
                    *error = QStringLiteral("limit must be a non-negative integer");
                }
                return false;
            }
        } else if (word == QLatin1String("offset")) {
            // Set by the conversion on the left of the `&&` before it is read on the right. A
            // negative offset also clears one given earlier for the same node.
            bool number = false;
            // A negative offset starts at the first row, as none would.
            if (value.toLongLong(&number) < 0 && number)
                node->offset.reset();
            else if (!parseCount(value, &node->offset)) {
                *error = QStringLiteral("offset must be a non-negative integer");
                return false;
            }
        } else if (logicKeys.contains(word)) {
            // A logic key adds one filter that holds its items as children:
            // `not.or=(a.eq.1,b.eq.2)` becomes a negated Or with two leaves, on the embed's own
            // node when the key had a path.
            Condition c;
            const bool neg = word.startsWith(QLatin1String("not."));
            const auto kind =
                word.endsWith(QLatin1String("or")) ? Condition::Kind::Or : Condition::Kind::And;
            qsizetype at = 0;
            if (!parseLogic(value, neg, kind, &c, error, &at))
                // The reference reads the operator and the tree as one text.
                return failedToParse(QStringLiteral("logic tree"), value, at + word.size());
            node->filters.append(std::move(c));
        } else {
            // A filter on a column, or on whether a child embed exists (emb=is.null).
            bool isEmbed = false;
            for (const auto& item : node->select)
                if (item.kind == SelectItem::Kind::Embed && item.name() == word)
                    isEmbed = true;
            if (isEmbed &&
                (value == QLatin1String("is.null") || value == QLatin1String("not.is.null"))) {
                // The flag is true for `is.null` and false for `not.is.null`. The `continue` keeps
                // the same parameter from also becoming a column filter.
                node->existence.append({word, value == QLatin1String("is.null")});
                continue;
            }
            // Any other filter named like an embed is a column's, if the relation has one by
            // that name (the builder refuses it otherwise).
            Condition c;
            // Starts at 0 because parseFilter leaves it alone when the column is malformed, and
            // the message then points to column 1.
            qsizetype at = 0;
            if (!parseFilter(word, value, &c, error, &at))
                return failedToParse(QStringLiteral("filter"), value, at);
            node->filters.append(std::move(c));
        }
    }
    return true;
}

} // namespace halvio::backend
