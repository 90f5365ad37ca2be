/*
 * Reads a PostgreSQL schema's catalog into an immutable SchemaCache and publishes one such cache
 * per exposed schema to the request threads. A load runs in a fixed order: relations and columns,
 * writability, constraints, unique indexes, keys derived through views, the foreign key index,
 * then functions. Finished caches go into a mutex-guarded global whose version number tells each
 * thread when to refresh its private copy. Lookups return pointers into the cache, so a caller has
 * to hold the shared_ptr for as long as it uses them.
 */
#include "backend/server/schema_cache.h"

#include "backend/server/pg_connection.h"
#include "backend/server/view_column_origins.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace halvio::backend {

namespace {

// What requests read: the exposed schemas and each one's current cache. Every request reads it,
// on every HTTP thread, so each thread keeps a copy of its own and takes the lock only when the
// version has moved (a lock shared by all of them was contended on every request).
struct Published {
    // Starts with one entry because current() and reloadIfOlder() take front() without checking;
    // setExposedSchemas() keeps the list non-empty as well.
    QStringList exposed{QStringLiteral("public")};
    QHash<QString, std::shared_ptr<const SchemaCache>> current; // by schema
};
// Not recursive: code holding it must not call published(), setCurrent() or setExposedSchemas(),
// which lock it themselves.
std::mutex g_mutex;
Published g_published;             // under g_mutex
std::atomic<quint64> g_version{1}; // moved under g_mutex after each change

// Strings of its own, so reading them never touches a count another thread writes.
QString ownCopy(const QString& s) {
    // The pointer and length constructor allocates a new buffer, where a plain QString copy would
    // share the old one and its reference count.
    return QString(s.constData(), s.size());
}

// The reference points into thread-local storage and its contents are replaced by a later call on
// the same thread once the version has moved. Callers therefore copy out what they need at once.
const Published& published() {
    struct View {
        // Zero differs from the global's starting value of 1, so a thread's first call fills its
        // copy.
        quint64 version = 0;
        Published published;
    };
    thread_local View view;
    // The acquire pairs with the release in the setters. While the version stands still this one
    // atomic load is the whole cost, with no lock taken.
    if (view.version != g_version.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_mutex);
        Published copy;
        // A default Published already holds "public"; without clearing it, that name would stand
        // in front of the real list.
        copy.exposed.clear();
        for (const QString& s : g_published.exposed)
            copy.exposed.append(ownCopy(s));
        for (auto it = g_published.current.cbegin(); it != g_published.current.cend(); ++it)
            copy.current.insert(ownCopy(it.key()), it.value());
        view.published = std::move(copy);
        // Relaxed is enough here: the version moves only under the mutex, which this thread holds,
        // so the number read belongs to exactly the data just copied.
        view.version = g_version.load(std::memory_order_relaxed);
    }
    return view.published;
}

// Text form of a PostgreSQL array of simple names ({a,b} or {"a b",c}).
QStringList parseTextArray(const QByteArray& raw) {
    // Example: {a,"b,c",NULL} gives three elements, a, then b,c, then a null QString.
    QStringList out;
    // Text without the surrounding braces, an empty value included, yields an empty list rather
    // than an error.
    if (raw.size() < 2 || raw.front() != '{' || raw.back() != '}')
        return out;
    const QString s = QString::fromUtf8(raw.mid(1, raw.size() - 2));
    QString cur;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                cur += s.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            // wasQuoted outlives the closing quote, so that at the next comma a quoted "NULL" is
            // kept as a name while a bare NULL becomes a null string.
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            out.append(cur == QLatin1String("NULL") && !wasQuoted ? QString() : cur);
            cur.clear();
            wasQuoted = false;
        } else {
            cur += c;
        }
    }
    // The last element has no comma after it and is added here. The check makes {} an empty list
    // instead of a list with one empty name.
    if (!s.isEmpty())
        out.append(cur == QLatin1String("NULL") && !wasQuoted ? QString() : cur);
    return out;
}

} // namespace

// Compares names exactly, case included. The pointer leads into the columns list and is
// invalidated if that list changes, which does not happen once the cache is handed out as const.
const SchemaCache::Column* SchemaCache::Relation::column(const QString& n) const {
    for (const auto& c : columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

const SchemaCache::Relation* SchemaCache::relation(const QString& name) const {
    auto it = m_relations.constFind(name);
    return it == m_relations.cend() ? nullptr : &it.value();
}

// One entry per overload, since load() appends functions of the same name under one key. An
// unknown name gives an empty list.
QList<const SchemaCache::Function*> SchemaCache::functions(const QString& name) const {
    QList<const Function*> out;
    auto it = m_functions.constFind(name);
    if (it != m_functions.cend())
        for (const auto& f : it.value())
            out.append(&f);
    return out;
}

// A computed column is a function whose single argument is a row of the relation and which returns
// one value. load() fills rowArgRelation only for one-argument functions over a relation of this
// schema.
const SchemaCache::Function* SchemaCache::computedColumn(const QString& relation,
                                                         const QString& name) const {
    auto it = m_functions.constFind(name);
    if (it == m_functions.cend())
        return nullptr;
    const Function* found = nullptr;
    for (const auto& f : it.value())
        if (f.rowArgRelation == relation && !f.returnsSet && !f.returnsVoid) {
            if (found)
                return nullptr; // overloads on the same row type: not one column
            found = &f;
        }
    return found;
}

namespace {
// The control character between the parts keeps pairs apart that would otherwise join to the same
// text: "a" with "bc" and "ab" with "c".
QString tableKey(const QString& schema, const QString& table) {
    return schema + QChar(0x1f) + table;
}
} // namespace

// The numbers are positions in m_foreignKeys. An unknown table gets the shared empty list, so the
// returned reference is valid either way.
const QList<int>& SchemaCache::foreignKeysFrom(const QString& schema, const QString& table) const {
    static const QList<int> none;
    const auto it = m_keysFrom.constFind(tableKey(schema, table));
    return it == m_keysFrom.cend() ? none : it.value();
}

const QList<int>& SchemaCache::foreignKeysTo(const QString& schema, const QString& table) const {
    static const QList<int> none;
    const auto it = m_keysTo.constFind(tableKey(schema, table));
    return it == m_keysTo.cend() ? none : it.value();
}

// Stores positions, so it has to run once, after the last key is appended: keys added later would
// not be found, and a second run would list each position twice. A key from a table to itself
// appears in both maps under the same name.
void SchemaCache::indexForeignKeys() {
    for (int i = 0; i < int(m_foreignKeys.size()); ++i) {
        const ForeignKey& fk = m_foreignKeys.at(i);
        m_keysFrom[tableKey(fk.tableSchema, fk.table)].append(i);
        m_keysTo[tableKey(fk.refSchema, fk.refTable)].append(i);
    }
}

// True when the columns include some unique key whole, in whatever order. With a unique key (id),
// the columns (org, id) are unique too, while (org) alone is not. An empty key is passed over
// because each set contains the empty set, which would make everything unique.
bool SchemaCache::isUnique(const QString& table, const QStringList& columns) const {
    const Relation* r = relation(table);
    if (!r)
        return false;
    const QSet<QString> cols(columns.begin(), columns.end());
    for (const auto& key : r->uniqueKeys)
        if (!key.isEmpty() && cols.contains(QSet<QString>(key.begin(), key.end())))
            return true;
    return false;
}

std::shared_ptr<const SchemaCache> SchemaCache::load(PgConnection& db, const QString& schema,
                                                     QString* error) {
    auto cache = std::make_shared<SchemaCache>();
    cache->m_schema = schema;
    // Turns a failed query into a null cache. The half-filled object is dropped with its last
    // shared_ptr, so callers see a complete cache or none.
    auto fail = [&](const PgResult& r) {
        if (error)
            *error = r.message();
        return std::shared_ptr<const SchemaCache>();
    };

    const PgParams onSchema{schema.toUtf8()};
    PgResult cols = db.exec(
        "select c.relname, c.relkind::text, a.attname, format_type(a.atttypid, a.atttypmod), "
        "  t.typcategory::text, a.attnotnull, (a.atthasdef or a.attidentity <> ''), "
        "  a.attgenerated <> '', "
        // A domain's casts to json, from json and from text name the functions that
        // represent its values (PostgreSQL itself never applies casts of domains).
        "  coalesce((select quote_ident(fn.nspname) || '.' || quote_ident(f.proname) "
        "            from pg_cast k join pg_proc f on f.oid = k.castfunc "
        "            join pg_namespace fn on fn.oid = f.pronamespace "
        "            where t.typtype = 'd' and k.castsource = t.oid "
        "              and k.casttarget = 'json'::regtype), ''), "
        "  coalesce((select quote_ident(fn.nspname) || '.' || quote_ident(f.proname) "
        "            from pg_cast k join pg_proc f on f.oid = k.castfunc "
        "            join pg_namespace fn on fn.oid = f.pronamespace "
        "            where t.typtype = 'd' and k.casttarget = t.oid "
        "              and k.castsource = 'json'::regtype), ''), "
        "  coalesce((select quote_ident(fn.nspname) || '.' || quote_ident(f.proname) "
        "            from pg_cast k join pg_proc f on f.oid = k.castfunc "
        "            join pg_namespace fn on fn.oid = f.pronamespace "
        "            where t.typtype = 'd' and k.casttarget = t.oid "
        "              and k.castsource = 'text'::regtype), ''), "
        "  format_type(coalesce(nullif(t.typbasetype, 0), a.atttypid), null) "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "left join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
        "left join pg_type t on t.oid = a.atttypid "
        "where n.nspname = $1 and c.relkind in ('r','p','v','m','f') "
        "order by c.relname, a.attnum",
        onSchema);
    if (!cols.ok())
        return fail(cols);
    // One row per column, ordered by relation and attnum, so rel.columns ends up in table order.
    // The view key sorting in loadViewKeys() relies on that.
    for (int i = 0; i < cols.rows(); ++i) {
        const QString name = cols.text(i, 0);
        // Creates the relation on its first row and finds it again on the following ones.
        Relation& rel = cache->m_relations[name];
        rel.schema = schema;
        rel.name = name;
        rel.kind = cols.value(i, 1).at(0);
        // The left join gives a relation without columns a single row with a null attribute name.
        // The relation is kept, with an empty column list.
        if (cols.isNullAt(i, 2))
            continue;
        Column col;
        col.name = cols.text(i, 2);
        col.type = cols.text(i, 3);
        col.category = cols.text(i, 4);
        col.notNull = cols.value(i, 5) == "t";
        col.hasDefault = cols.value(i, 6) == "t";
        col.generated = cols.value(i, 7) == "t";
        // The three function names are already quoted and schema-qualified by the query, ready to
        // be put into SQL. They are empty unless the column's type is a domain with such a cast.
        col.readFn = cols.text(i, 8);
        col.writeFn = cols.text(i, 9);
        col.filterFn = cols.text(i, 10);
        // Carries no type modifier, unlike type: a varchar(20) column has the type "character
        // varying(20)" and the base type "character varying". For a domain it is the type the
        // domain is declared over.
        col.baseType = cols.text(i, 11);
        rel.columns.append(col);
    }

    // pg_relation_is_updatable's events: update 4, insert 8, delete 16.
    PgResult writable = db.exec("select c.relname, pg_relation_is_updatable(c.oid, true) "
                                "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                "where n.nspname = $1 and c.relkind in ('v','m','f')",
                                onSchema);
    // Ordinary and partitioned tables are not part of this query, so they keep the flags a
    // Relation starts with.
    if (!writable.ok())
        return fail(writable);
    for (int i = 0; i < writable.rows(); ++i) {
        auto it = cache->m_relations.find(writable.text(i, 0));
        if (it == cache->m_relations.end())
            continue;
        // A bit mask: 28 is 4 + 8 + 16 and sets all three flags, while 4 allows updates only.
        const int events = writable.value(i, 1).toInt();
        it->updatable = events & 4;
        it->insertable = events & 8;
        it->deletable = events & 16;
    }

    // Both column arrays are ordered by their position in the constraint, so the nth column of a
    // foreign key matches the nth column it references. Sorting either one by name or attnum would
    // pair the wrong columns.
    PgResult cons =
        db.exec("select con.conname, con.contype::text, c.relname, "
                "  array(select a.attname from unnest(con.conkey) with ordinality k(n, o) "
                "        join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.n order "
                "by k.o), "
                "  fc.relname, "
                "  array(select a.attname from unnest(con.confkey) with ordinality k(n, o) "
                "        join pg_attribute a on a.attrelid = con.confrelid and a.attnum = k.n "
                "order by k.o), "
                "  n.nspname, coalesce(fn.nspname, '') "
                "from pg_constraint con join pg_class c on c.oid = con.conrelid "
                "join pg_namespace n on n.oid = c.relnamespace "
                "left join pg_class fc on fc.oid = con.confrelid "
                "left join pg_namespace fn on fn.oid = fc.relnamespace "
                // Keys of this schema's tables, and foreign keys into them from elsewhere.
                "where con.contype in ('p','u','f') "
                // A foreign key of a partitioned table is copied onto its partitions and onto
                // the partitions it points at: those copies are no relationships of their own.
                "  and (con.contype <> 'f' or con.conparentid = 0) "
                "  and (n.nspname = $1 or (con.contype = 'f' and fn.nspname = $1)) "
                "order by c.relname, con.conname",
                onSchema);
    if (!cons.ok())
        return fail(cons);
    for (int i = 0; i < cons.rows(); ++i) {
        const QByteArray type = cons.value(i, 1);
        const QString table = cons.text(i, 2);
        const QStringList columns = parseTextArray(cons.value(i, 3));
        if (type == "f") {
            // Kept even when the table or the referenced table lies in another schema, which is
            // why both schema names are stored along with the key.
            cache->m_foreignKeys.append({cons.text(i, 0), table, columns, cons.text(i, 4),
                                         parseTextArray(cons.value(i, 5)), cons.text(i, 6),
                                         cons.text(i, 7)});
            continue;
        }
        if (cons.text(i, 6) != schema)
            continue;
        auto it = cache->m_relations.find(table);
        if (it == cache->m_relations.end())
            continue;
        // A primary key is recorded twice, here and among the unique keys below, so isUnique()
        // needs to look at one list only.
        if (type == "p")
            it->primaryKey = columns;
        it->uniqueKeys.append(columns);
    }
    // Unique indexes that are not constraints also make a key one-to-one.
    PgResult idx = db.exec("select c.relname, array(select a.attname from unnest(i.indkey) k(n) "
                           "  join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.n) "
                           "from pg_index i join pg_class c on c.oid = i.indrelid "
                           "join pg_namespace n on n.oid = c.relnamespace "
                           "where n.nspname = $1 and i.indisunique and i.indpred is null and "
                           "i.indexprs is null",
                           onSchema);
    // A failure here does not fail the load; uniqueness then rests on the constraints read above.
    // The columns come unordered, which is fine because isUnique() compares sets. Partial and
    // expression indexes are filtered out by the query, as they don't make plain columns unique
    // across the whole table.
    if (idx.ok())
        for (int i = 0; i < idx.rows(); ++i) {
            auto it = cache->m_relations.find(idx.text(i, 0));
            if (it != cache->m_relations.end())
                it->uniqueKeys.append(parseTextArray(idx.value(i, 1)));
        }

    // Keys of views: a view column that is a plain column of a relation stands for it, under
    // its own name, through views over views and whatever schema the relation lies in.
    cache->loadViewKeys(db);
    // Has to follow loadViewKeys(), which appends the view foreign keys to the list being indexed.
    cache->indexForeignKeys();
    // prokind 'f' limits this to plain functions: procedures, aggregates and window functions are
    // left out. A relation is named as result or row argument only when it lies in this schema;
    // otherwise the text is empty.
    PgResult fns = db.exec(
        "select p.proname, p.proretset, format_type(p.prorettype, null), t.typtype::text, "
        "  p.prorettype = 'void'::regtype, "
        "  coalesce((select rc.relname from pg_class rc join pg_namespace rn on rn.oid = "
        "rc.relnamespace "
        "            where rc.oid = t.typrelid and rn.nspname = $1 and rc.relkind in "
        "('r','p','v','m','f')), ''), "
        "  array(select a.attname from pg_attribute a where a.attrelid = t.typrelid and a.attnum > "
        "0 "
        "        and not a.attisdropped order by a.attnum), "
        "  coalesce(p.proargnames, '{}'::text[]), coalesce(p.proargmodes::text[], '{}'::text[]), "
        "  array(select format_type(x, null) from unnest(coalesce(p.proallargtypes, "
        "p.proargtypes::oid[])) "
        "        with ordinality u(x, o) order by o), "
        "  p.pronargs, p.pronargdefaults, p.provolatile::text, "
        "  coalesce((select ac.relname from pg_type at join pg_class ac on ac.oid = at.typrelid "
        "            join pg_namespace an on an.oid = ac.relnamespace "
        "            where p.pronargs = 1 and at.oid = p.proargtypes[0] and an.nspname = $1 "
        "              and ac.relkind in ('r','p','v','m','f')), ''), "
        "  p.prorows = 1 "
        "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
        // A domain over a row type returns rows of that type.
        "join pg_type rt on rt.oid = p.prorettype "
        "join pg_type t on t.oid = case when rt.typtype = 'd' then rt.typbasetype else rt.oid end "
        "where n.nspname = $1 and p.prokind = 'f' "
        // Functions of extensions installed into public (pgcrypto…) are no remote procedures.
        "  and not exists (select 1 from pg_depend d where d.classid = 'pg_proc'::regclass "
        "                  and d.objid = p.oid and d.deptype = 'e')",
        onSchema);
    if (!fns.ok())
        return fail(fns);
    for (int i = 0; i < fns.rows(); ++i) {
        Function f;
        f.name = fns.text(i, 0);
        f.returnsSet = fns.value(i, 1) == "t";
        f.returnType = fns.text(i, 2);
        f.returnsVoid = fns.value(i, 4) == "t";
        f.returnsRelation = fns.text(i, 5);
        const bool composite = fns.value(i, 3) == "c";
        // For a row type the result columns come from the type itself. A plain record has no such
        // columns, and its names come from the OUT and TABLE arguments in the loop below.
        if (composite)
            f.outputColumns = parseTextArray(fns.value(i, 6));
        const QStringList names = parseTextArray(fns.value(i, 7));
        const QStringList modes = parseTextArray(fns.value(i, 8));
        const QStringList types = parseTextArray(fns.value(i, 9));
        const int nargs = fns.value(i, 10).toInt();
        const int ndefaults = fns.value(i, 11).toInt();
        // An empty value falls back to volatile, the class that promises least about the function.
        f.volatility = fns.value(i, 12).isEmpty() ? 'v' : fns.value(i, 12).at(0);
        f.rowArgRelation = fns.text(i, 13);
        // Rests on a declared ROWS 1, which is the function owner's estimate; PostgreSQL does not
        // enforce it.
        f.atMostOneRow = f.returnsSet && fns.value(i, 14) == "t";
        // Counts input arguments only, because pronargs and pronargdefaults do not count OUT and
        // TABLE arguments. The loop index a counts all of them and would shift the defaults.
        int inputIndex = 0;
        for (qsizetype a = 0; a < types.size(); ++a) {
            // PostgreSQL leaves proargmodes null when all arguments are plain inputs, and
            // proargnames null when none has a name. The short arrays then mean mode "i" and an
            // empty name.
            const QString mode = a < modes.size() ? modes.at(a) : QStringLiteral("i");
            const QString argName = a < names.size() ? names.at(a) : QString();
            if (mode == QLatin1String("o") || mode == QLatin1String("t")) {
                f.outputColumns.append(argName);
                continue;
            }
            // INOUT: an argument, and a column of the result.
            if (mode == QLatin1String("b"))
                f.outputColumns.append(argName);
            // Defaults belong to the last inputs: with 3 inputs and 1 default, 3 - 1 = 2, so only
            // the input with index 2 may be left out of a call.
            Argument arg{argName, types.at(a), inputIndex >= nargs - ndefaults,
                         mode == QLatin1String("v")};
            f.args.append(arg);
            ++inputIndex;
        }
        // OUT and INOUT arguments make a row, even one alone.
        f.returnsComposite = composite || !f.outputColumns.isEmpty();
        cache->m_functions[f.name].append(f);
    }
    // Wall-clock milliseconds, compared with the minimum age in reloadIfOlder().
    cache->m_loadedAt = QDateTime::currentMSecsSinceEpoch();
    return cache;
}

// Works in four steps: trace view columns to table columns, fetch the keys touching those tables,
// fetch the names needed, then repeat each key for the views that show it. It works on oids and
// attnums until the end, since names are ambiguous across schemas. It reports no failure: if a
// query fails, the cache simply lacks the keys of views.
void SchemaCache::loadViewKeys(PgConnection& db) {
    // The stored query of every view and materialized view outside the system schemas.
    const PgResult views = db.exec("select c.oid::int8, n.nspname, c.relname, r.ev_action::text "
                                   "from pg_rewrite r join pg_class c on c.oid = r.ev_class "
                                   "join pg_namespace n on n.oid = c.relnamespace "
                                   "where r.rulename = '_RETURN' and c.relkind in ('v', 'm') "
                                   "  and n.nspname <> 'information_schema' "
                                   "  and n.nspname !~ '^pg_'");
    if (!views.ok())
        return;
    QHash<quint32, QList<ViewColumnOrigins::Entry>> origins; // view → its columns' origins
    QHash<quint32, QString> served;                          // views of this schema
    for (int i = 0; i < views.rows(); ++i) {
        // Oids are unsigned 32-bit. They are read as int8 and narrowed, so values above 2147483647
        // survive.
        const quint32 oid = quint32(views.value(i, 0).toLongLong());
        origins.insert(oid, ViewColumnOrigins::parse(views.value(i, 3)));
        // Origins are kept for views of other schemas too, because a served view may be built on
        // them; only views of this schema receive keys.
        if (views.text(i, 1) == m_schema)
            served.insert(oid, views.text(i, 2));
    }
    using Column = QPair<quint32, int>; // relation, attnum
    // A column of a view, followed down to the table column it shows (views over views).
    auto base = [&](Column c) -> Column {
        // Example: column 2 of view A comes from column 3 of table T. The first hop moves from (A,
        // 2) to (T, 3), the second finds no view under T and returns (T, 3). The limit of 32 ends
        // the walk in any case, with (0, 0) for no origin.
        for (int hop = 0; hop < 32; ++hop) {
            const auto it = origins.constFind(c.first);
            if (it == origins.cend())
                return c;
            Column next{0, 0};
            for (const auto& e : it.value())
                if (e.column == c.second)
                    next = {e.originTable, e.originColumn};
            // No origin is recorded for this column, for instance because it is computed, so it
            // cannot stand for a table column.
            if (next.first == 0)
                return {0, 0};
            c = next;
        }
        return {0, 0};
    };
    // served view → table column → the view's attnums showing it (a column may show twice)
    QHash<quint32, QHash<Column, QList<int>>> shown;
    QSet<quint32> tables;
    for (auto it = served.cbegin(); it != served.cend(); ++it)
        for (const auto& e : origins.value(it.key())) {
            if (e.originTable == 0)
                continue;
            const Column b = base({e.originTable, e.originColumn});
            if (b.first == 0)
                continue;
            // Keyed by the table column at the bottom, so a view over a view is treated as if it
            // read the table directly.
            QList<int>& at = shown[it.key()][b];
            // A repeated attnum would make ends() produce the same choice of columns twice, and
            // with it duplicate keys.
            if (!at.contains(e.column))
                at.append(e.column);
            tables.insert(b.first);
        }
    if (tables.isEmpty())
        return;
    // Builds an array literal such as {16384,16390}, so a set of any size travels as one bound
    // parameter.
    auto oidArray = [](const QSet<quint32>& oids) {
        QByteArray out = "{";
        for (quint32 o : oids)
            out += (out.size() > 1 ? "," : "") + QByteArray::number(o);
        out += '}';
        return out;
    };
    // Takes foreign keys with either end among the tables, whatever schema they lie in, so a view
    // can be linked at the referencing and at the referenced side.
    const PgResult keys =
        db.exec("select con.conname, con.contype::text, con.conrelid::int8, "
                "  con.conkey::int[]::text, con.confrelid::int8, "
                "  coalesce(con.confkey::int[]::text, '{}') "
                "from pg_constraint con where con.contype in ('p', 'u', 'f') "
                "  and (con.contype <> 'f' or con.conparentid = 0) "
                "  and (con.conrelid = any($1::oid[]) or con.confrelid = any($1::oid[]))",
                {oidArray(tables)});
    if (!keys.ok())
        return;
    // Besides the tables, names are needed for the served views and for the far ends of the
    // foreign keys. Primary and unique keys have confrelid 0, which matches no relation and adds
    // nothing.
    QSet<quint32> named(tables);
    for (auto it = served.cbegin(); it != served.cend(); ++it)
        named.insert(it.key());
    for (int i = 0; i < keys.rows(); ++i) {
        named.insert(quint32(keys.value(i, 2).toLongLong()));
        named.insert(quint32(keys.value(i, 4).toLongLong()));
    }
    const PgResult names = db.exec("select c.oid::int8, n.nspname, c.relname, a.attnum, a.attname "
                                   "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                   "join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 "
                                   "  and not a.attisdropped where c.oid = any($1::oid[])",
                                   {oidArray(named)});
    if (!names.ok())
        return;
    struct Named {
        QString schema;
        QString name;
        QHash<int, QString> columns;
    };
    // Columns are looked up by attnum rather than list position, since dropped columns leave gaps
    // in the numbering.
    QHash<quint32, Named> rel;
    for (int i = 0; i < names.rows(); ++i) {
        Named& r = rel[quint32(names.value(i, 0).toLongLong())];
        r.schema = names.text(i, 1);
        r.name = names.text(i, 2);
        r.columns.insert(names.value(i, 3).toInt(), names.text(i, 4));
    }
    auto attnums = [](const QByteArray& text) {
        QList<int> out;
        for (const QString& n : parseTextArray(text))
            out.append(n.toInt());
        return out;
    };
    struct End {
        QString schema;
        QString name;
        QStringList columns;
        bool isView = false;
    };
    // The relation itself, then each served view showing all of `cols`, under its own names:
    // once for every way of picking them where the view shows a column more than once, so
    // such a view is as ambiguous as it looks (a bound keeps a pathological view small).
    constexpr qsizetype kMaxShowings = 16;
    auto ends = [&](quint32 oid, const QList<int>& cols) {
        QList<End> out;
        End own{rel.value(oid).schema, rel.value(oid).name, {}, false};
        for (int c : cols)
            own.columns.append(rel.value(oid).columns.value(c));
        out.append(own);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            // Starts from one empty choice and extends it column by column. If a view shows a as x
            // and y, and b as z, the key (a, b) grows from [] to [x], [y] and then to [x, z], [y,
            // z].
            QList<QStringList> picks{QStringList{}};
            for (int c : cols) {
                // Empty when the view does not show this column. No choice is then extended, picks
                // becomes empty, and the view gets no entry for the key.
                const QList<int> at = it.value().value({oid, c});
                QList<QStringList> next;
                for (const QStringList& p : picks)
                    for (int a : at)
                        if (next.size() < kMaxShowings)
                            next.append(p + QStringList{rel.value(it.key()).columns.value(a)});
                picks = std::move(next);
            }
            // Each choice follows the order of cols, which keeps the two sides of a foreign key
            // matched position by position.
            for (const QStringList& p : picks)
                out.append(End{m_schema, served.value(it.key()), p, true});
        }
        return out;
    };
    for (int i = 0; i < keys.rows(); ++i) {
        const QByteArray type = keys.value(i, 1);
        const quint32 table = quint32(keys.value(i, 2).toLongLong());
        const QList<int> cols = attnums(keys.value(i, 3));
        if (type != "f") {
            // A view's primary key is every table's it shows whole (a join names a row by all).
            QSet<QString> keyed;
            for (const End& v : ends(table, cols)) {
                if (!v.isView)
                    continue;
                Relation& view = m_relations[v.name];
                view.uniqueKeys.append(v.columns);
                if (type != "p" || keyed.contains(v.name))
                    continue;
                keyed.insert(v.name);
                for (const QString& c : v.columns)
                    if (!view.primaryKey.contains(c))
                        view.primaryKey.append(c);
            }
            continue;
        }
        // Both sides list the table itself first, then its views, so the loops below cover table
        // to view, view to table and view to view. With one view on each side that is 2 x 2 = 4
        // pairs, of which 3 are added.
        const QList<End> from = ends(table, cols);
        const QList<End> to =
            ends(quint32(keys.value(i, 4).toLongLong()), attnums(keys.value(i, 5)));
        for (const End& a : from)
            for (const End& b : to)
                if (a.isView || b.isView)
                    m_foreignKeys.append({keys.text(i, 0), a.name, a.columns, b.name, b.columns,
                                          a.schema, b.schema});
    }
    // Keys gathered from several tables, in the view's column order.
    for (auto it = served.cbegin(); it != served.cend(); ++it) {
        // The key query has no order of its own, so the columns were gathered in whatever order
        // the keys arrived. Sorting makes the result the same from load to load; a single column
        // needs none.
        const auto found = m_relations.find(it.value());
        if (found == m_relations.end() || found->primaryKey.size() < 2)
            continue;
        QStringList& key = found->primaryKey;
        auto position = [&](const QString& name) {
            for (qsizetype c = 0; c < found->columns.size(); ++c)
                if (found->columns.at(c).name == name)
                    return c;
            // A name not found sorts behind all real columns.
            return found->columns.size();
        };
        std::stable_sort(key.begin(), key.end(), [&](const QString& x, const QString& y) {
            return position(x) < position(y);
        });
    }
}

std::shared_ptr<const SchemaCache> SchemaCache::load(PgConnection& db, QString* error) {
    return load(db, QStringLiteral("public"), error);
}

// An empty list means "public", which keeps front() valid for the readers. This only changes the
// list: a newly named schema has no cache until loadExposed() or setCurrent() supplies one.
void SchemaCache::setExposedSchemas(const QStringList& schemas) {
    std::lock_guard lock(g_mutex);
    g_published.exposed = schemas.isEmpty() ? QStringList{QStringLiteral("public")} : schemas;
    g_version.fetch_add(1, std::memory_order_release);
}

QStringList SchemaCache::exposedSchemas() {
    return published().exposed;
}

// The first exposed schema is the default one. The result is null until a cache for it has been
// installed.
std::shared_ptr<const SchemaCache> SchemaCache::current() {
    const Published& p = published();
    return p.current.value(p.exposed.front());
}

// The returned shared_ptr keeps this cache alive for the caller even when a reload installs a
// newer one meanwhile. A schema without a cache gives null.
std::shared_ptr<const SchemaCache> SchemaCache::current(const QString& schema) {
    return published().current.value(schema);
}

// Replaces the cache of the same schema and leaves the others alone. A null cache is ignored, so
// it cannot wipe out a working one.
void SchemaCache::setCurrent(std::shared_ptr<const SchemaCache> cache) {
    if (!cache)
        return;
    std::lock_guard lock(g_mutex);
    g_published.current.insert(cache->m_schema, std::move(cache));
    // Moved after the insert and still under the lock: a thread that sees the new number finds the
    // new cache once it gets the mutex.
    g_version.fetch_add(1, std::memory_order_release);
}

bool SchemaCache::loadExposed(PgConnection& admin, QString* error) {
    // Every schema first, then all installed: a failed load leaves the old caches whole.
    QList<std::shared_ptr<const SchemaCache>> fresh;
    for (const QString& schema : exposedSchemas()) {
        // The queries run without the mutex held, so requests go on reading the old caches during
        // a slow load.
        auto cache = load(admin, schema, error);
        if (!cache)
            return false;
        fresh.append(std::move(cache));
    }
    for (auto& cache : fresh)
        setCurrent(std::move(cache));
    return true;
}

// Returns true only when a reload ran and succeeded; false means either that the cache was still
// young or that loading failed, and the error text is dropped. With a minimum of 5000 ms, a cache
// loaded 3000 ms ago is left as it is.
bool SchemaCache::reloadIfOlder(PgConnection& admin, qint64 minAgeMs) {
    {
        // The scope ends before loadExposed() is called, which takes the same mutex through
        // published() and setCurrent() and would otherwise deadlock.
        std::lock_guard lock(g_mutex);
        // Only the first schema's age is checked, standing for all of them, as loadExposed() loads
        // them together. If it has no cache yet, the load goes ahead.
        const auto it = g_published.current.constFind(g_published.exposed.front());
        if (it != g_published.current.cend() && it.value() &&
            QDateTime::currentMSecsSinceEpoch() - it.value()->m_loadedAt < minAgeMs)
            return false;
    }
    QString error;
    return loadExposed(admin, &error);
}

} // namespace halvio::backend
