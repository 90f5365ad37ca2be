#pragma once

#include <QByteArray>
#include <QList>

namespace halvio::backend {

// Where the columns of a view come from, read from its stored query (pg_rewrite.ev_action,
// the node tree text of the view's _RETURN rule): for each output column that is a plain
// column of a relation, that relation and column. Columns computed from expressions, and the
// columns of set operations, have no origin.
class ViewColumnOrigins {
public:
    struct Entry {
        int column = 0;          // the view's attnum
        quint32 originTable = 0; // pg_class oid, 0 if none
        int originColumn = 0;    // attnum in originTable
    };
    // The entries of the top-level query's target list, in order.
    static QList<Entry> parse(const QByteArray& nodeTree);
};

} // namespace halvio::backend
