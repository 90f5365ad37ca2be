#include "backend/server/view_column_origins.h"

namespace halvio::backend {

QList<ViewColumnOrigins::Entry> ViewColumnOrigins::parse(const QByteArray& tree) {
    // The text is a list of one Query node: "({QUERY :field value … :targetList
    // ({TARGETENTRY … :resno 1 … :resorigtbl 16385 :resorigcol 1 …} …) …})". Only the fields
    // of the top-level Query (brace depth 1) and of its target entries (depth 2) count; names
    // and strings may hold escaped or quoted braces.
    QList<Entry> out;
    const qsizetype n = tree.size();
    int braces = 0;
    int parens = 0;
    int listParens = -1; // paren depth outside the target list while inside it
    Entry entry;
    auto number = [&](qsizetype& i) {
        while (i < n && tree.at(i) == ' ')
            ++i;
        qint64 v = 0;
        bool negative = false;
        if (i < n && tree.at(i) == '-') {
            negative = true;
            ++i;
        }
        while (i < n && tree.at(i) >= '0' && tree.at(i) <= '9')
            v = v * 10 + (tree.at(i++) - '0');
        return negative ? -v : v;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char c = tree.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            for (++i; i < n && tree.at(i) != '"'; ++i)
                if (tree.at(i) == '\\')
                    ++i;
        } else if (c == '{') {
            ++braces;
            if (listParens >= 0 && braces == 2)
                entry = Entry{};
        } else if (c == '}') {
            if (listParens >= 0 && braces == 2)
                out.append(entry);
            if (--braces <= 0)
                break; // the end of the top-level Query
        } else if (c == '(') {
            ++parens;
        } else if (c == ')') {
            if (--parens == listParens)
                break; // the end of the target list
        } else if (c == ':') {
            qsizetype end = i + 1;
            while (end < n && tree.at(end) != ' ')
                ++end;
            const QByteArray field = tree.mid(i + 1, end - i - 1);
            i = end;
            if (listParens < 0 && braces == 1 && field == "targetList") {
                while (i < n && tree.at(i) == ' ')
                    ++i;
                if (i >= n || tree.at(i) != '(')
                    break; // <>: no target list
                listParens = parens;
                --i; // the '(' is counted on the next round
            } else if (listParens >= 0 && braces == 2) {
                if (field == "resno")
                    entry.column = int(number(i));
                else if (field == "resorigtbl")
                    entry.originTable = quint32(number(i));
                else if (field == "resorigcol")
                    entry.originColumn = int(number(i));
                --i;
            } else {
                --i;
            }
        }
    }
    return out;
}

} // namespace halvio::backend
