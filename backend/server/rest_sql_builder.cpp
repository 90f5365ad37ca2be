/*
 * Turns a parsed RestQuery and the cached schema into one PostgreSQL statement with bound
 * parameters; read, rpc, insert, update and remove are the ways in. Each combines fragments for
 * the select list, filters and order, and the SQL around them lets the database itself shape the
 * JSON or CSV answer. Embeds are followed by mutual recursion between level, embedSubquery, where
 * and embedExists, with resolve choosing the relationship. The fragments share one parameter list
 * and one alias counter, so they must come from the same builder. A step that fails records an
 * error and returns an empty optional, which its callers pass up.
 */
#include "backend/server/rest_sql_builder.h"

#include "backend/server/name_suggestion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace halvio::backend {

namespace {

using Kind = RestQuery::SelectItem::Kind;
using CKind = RestQuery::Condition::Kind;

// Lower-case names a cast may use, mapped to the type text written unquoted into the SQL. The
// table is needed because some spellings are grammar words and not catalogue names: "double"
// becomes double precision and "int" becomes integer, while quoting them would look for types of
// those very names. Quoted "char" would even be a different type from char.
const QHash<QString, QString>& castTypes() {
    static const QHash<QString, QString> types = {
        {QStringLiteral("text"), QStringLiteral("text")},
        {QStringLiteral("varchar"), QStringLiteral("varchar")},
        {QStringLiteral("char"), QStringLiteral("char")},
        {QStringLiteral("int"), QStringLiteral("integer")},
        {QStringLiteral("integer"), QStringLiteral("integer")},
        {QStringLiteral("int2"), QStringLiteral("int2")},
        {QStringLiteral("int4"), QStringLiteral("int4")},
        {QStringLiteral("int8"), QStringLiteral("int8")},
        {QStringLiteral("smallint"), QStringLiteral("smallint")},
        {QStringLiteral("bigint"), QStringLiteral("bigint")},
        {QStringLiteral("numeric"), QStringLiteral("numeric")},
        {QStringLiteral("decimal"), QStringLiteral("numeric")},
        {QStringLiteral("real"), QStringLiteral("real")},
        {QStringLiteral("float4"), QStringLiteral("float4")},
        {QStringLiteral("float8"), QStringLiteral("float8")},
        {QStringLiteral("double"), QStringLiteral("double precision")},
        {QStringLiteral("bool"), QStringLiteral("boolean")},
        {QStringLiteral("boolean"), QStringLiteral("boolean")},
        {QStringLiteral("json"), QStringLiteral("json")},
        {QStringLiteral("jsonb"), QStringLiteral("jsonb")},
        {QStringLiteral("uuid"), QStringLiteral("uuid")},
        {QStringLiteral("date"), QStringLiteral("date")},
        {QStringLiteral("time"), QStringLiteral("time")},
        {QStringLiteral("timetz"), QStringLiteral("timetz")},
        {QStringLiteral("timestamp"), QStringLiteral("timestamp")},
        {QStringLiteral("timestamptz"), QStringLiteral("timestamptz")},
        {QStringLiteral("interval"), QStringLiteral("interval")},
    };
    return types;
}

// Operators that read as expression, operator, value. The condition method treats is, in and the
// fts family apart, before it comes here. It looks a name up with value(), which yields an empty
// string on a miss and no error, so an operator that reaches that branch has to be a key of this
// table.
const QHash<QString, QString>& binaryOps() {
    static const QHash<QString, QString> ops = {
        {QStringLiteral("eq"), QStringLiteral("=")},
        {QStringLiteral("neq"), QStringLiteral("<>")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("gte"), QStringLiteral(">=")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("lte"), QStringLiteral("<=")},
        {QStringLiteral("like"), QStringLiteral("like")},
        {QStringLiteral("ilike"), QStringLiteral("ilike")},
        {QStringLiteral("match"), QStringLiteral("~")},
        {QStringLiteral("imatch"), QStringLiteral("~*")},
        {QStringLiteral("cs"), QStringLiteral("@>")},
        {QStringLiteral("cd"), QStringLiteral("<@")},
        {QStringLiteral("ov"), QStringLiteral("&&")},
        {QStringLiteral("sl"), QStringLiteral("<<")},
        {QStringLiteral("sr"), QStringLiteral(">>")},
        {QStringLiteral("nxr"), QStringLiteral("&<")},
        {QStringLiteral("nxl"), QStringLiteral("&>")},
        {QStringLiteral("adj"), QStringLiteral("-|-")},
        {QStringLiteral("isdistinct"), QStringLiteral("is distinct from")},
    };
    return ops;
}

// Writes a list in the text form of a PostgreSQL array, so that it can travel as one parameter.
// Quoting the items keeps commas, braces, empty strings and the word NULL as plain text: the items
// a,b and NULL give {"a,b","NULL"}. An empty list gives {}.
QString arrayLiteral(const QStringList& items) {
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        QString v = items.at(i);
        // Backslashes go first. In the other order the backslash that escapes a quote would be
        // doubled itself, and the quote would then end the item early.
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        v.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        out += QLatin1Char('"') + v + QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

// An embed whose select holds nothing but such embeds: it only filters, and is not shown.
bool selectsNothing(const RestQuery::SelectItem& item) {
    // An empty select falls through the loop and counts as nothing. So a(b()) selects nothing,
    // while a(b(id)) does not, as the inner field makes the recursion answer false. A spread
    // counts as content, even an empty one.
    for (const auto& inner : item.node->select)
        if (inner.kind != Kind::Embed || inner.spread || !selectsNothing(inner))
            return false;
    return true;
}

// The type of an argument in the record its JSON is read into. Arguments carry no length, but
// "character" and "bit" as record columns would mean a length of one.
QString recordType(const QString& type) {
    // "character" has nine letters, so mid(9) is either empty or the "[]" to be kept: character[]
    // becomes bpchar[].
    if (type == QLatin1String("character") || type == QLatin1String("character[]"))
        return QStringLiteral("bpchar") + type.mid(9);
    // The same cut after three letters: bit becomes varbit and bit[] becomes varbit[].
    if (type == QLatin1String("bit") || type == QLatin1String("bit[]"))
        return QStringLiteral("varbit") + type.mid(3);
    return type;
}

// RETURNING's items for `columns` of the row `a` (every column when nullopt).
QString returningList(const QString& a, const std::optional<QStringList>& columns) {
    // The alias in front matters in an update, where the row built from the body has columns of
    // the same names and a bare name would be ambiguous.
    if (!columns)
        return a + QStringLiteral(".*");
    // RETURNING needs at least one item. A constant null reads no column, so it asks for no select
    // privilege, yet still yields one row for each row written, which is what the count over _w
    // relies on.
    if (columns->isEmpty())
        return QStringLiteral("null::int as \"_none\"");
    QStringList items;
    for (const QString& c : *columns)
        items.append(a + QLatin1Char('.') + RestSqlBuilder::quoteIdent(c));
    return items.join(QStringLiteral(", "));
}

// True for text that fits a signed 64-bit number, such as 0 or -1. Longer digit strings overflow
// and answer false, so fieldExpr takes them as object keys.
bool isInteger(const QString& s) {
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

} // namespace

// Tells whether a computed column already yields a tsvector. A text search then uses its result
// directly; passing it to to_tsvector would fail, as that function takes text or JSON.
bool RestSqlBuilder::isVectorFunction(const SchemaCache::Relation& rel, const QString& name) const {
    const auto* fn = cacheOf(rel).computedColumn(rel.name, name);
    return fn && fn->returnType == QLatin1String("tsvector");
}

// The build methods add to m_params and m_alias and do not reset them, so a builder is meant for
// one statement. A second one would carry the first one's parameters, which its SQL does not
// mention and whose types the database could not infer.
RestSqlBuilder::RestSqlBuilder(const SchemaCache& cache)
    : m_cache(cache) {}

// Puts a name in the schema of the request's own cache. This suits the functions called by rpc; a
// relation may come from another schema and goes through table() instead.
QString RestSqlBuilder::qualified(const QString& name) const {
    return quoteIdent(m_cache.schema()) + QLatin1Char('.') + quoteIdent(name);
}

QString RestSqlBuilder::table(const SchemaCache::Relation& rel) const {
    return quoteIdent(schemaOf(rel)) + QLatin1Char('.') + quoteIdent(rel.name);
}

// An empty schema on a relation stands for the request's own. The row type that rpc makes up for a
// function without a known relation relies on this, as it sets a name and columns but no schema.
QString RestSqlBuilder::schemaOf(const SchemaCache::Relation& rel) const {
    return rel.schema.isEmpty() ? m_cache.schema() : rel.schema;
}

// Finds the cache of a schema, or nullptr when that schema is not exposed or has no cache at
// present. Callers take nullptr as "no target there", so a foreign key into such a schema does not
// become an embed.
const SchemaCache* RestSqlBuilder::cacheFor(const QString& schema) const {
    if (schema.isEmpty() || schema == m_cache.schema())
        return &m_cache;
    // A schema met before is answered from m_others, so one statement sees the same snapshot of it
    // throughout, even if a newer one has been published in between.
    if (auto it = m_others.constFind(schema); it != m_others.cend())
        return it->get();
    if (!SchemaCache::exposedSchemas().contains(schema))
        return nullptr;
    // The smart pointer is kept in m_others because a Join holds plain pointers to relations
    // inside the cache. Letting it go at the end of this method could leave those pointers
    // dangling.
    auto cache = SchemaCache::current(schema);
    if (!cache)
        return nullptr;
    // The plain pointer has to be taken first: the move on the next line leaves the local one
    // empty.
    const SchemaCache* raw = cache.get();
    m_others.insert(schema, std::move(cache));
    return raw;
}

// Falls back to the request's own cache when the relation's schema can't be had, so callers get a
// reference they can use without a check.
const SchemaCache& RestSqlBuilder::cacheOf(const SchemaCache::Relation& rel) const {
    const SchemaCache* c = cacheFor(rel.schema);
    return c ? *c : m_cache;
}

// Passes a filter's value through the function that turns the text form of a represented column
// into its stored form. A null column, which callers pass for JSON paths and for operators that do
// not compare values, leaves the value as it is. So does a column without such a function.
QString RestSqlBuilder::filterValue(const SchemaCache::Column* column, const QString& valueSql,
                                    bool list) const {
    if (!column || column->filterFn.isEmpty())
        return valueSql;
    // An array is converted item by item: with the function f and the parameter $1 this gives
    // array(select f(_fv) from unnest($1::text[]) _fv), which then fits inside any(...) or
    // all(...).
    if (list)
        return QStringLiteral("array(select ") + column->filterFn +
               QStringLiteral("(_fv) from unnest(") + valueSql + QStringLiteral("::text[]) _fv)");
    return column->filterFn + QLatin1Char('(') + valueSql + QStringLiteral("::text)");
}

// Gives the SQL for one represented column, read from the JSON row by key and passed to the
// column's write function. The case has no else: an absent key makes json_typeof null, so the
// column gets NULL there as well. The ::text on the key picks the operator that looks up by name
// and not by index.
QString RestSqlBuilder::writeValue(const SchemaCache::Column& column, const QString& bodySql,
                                   const QString& keySql) {
    // A JSON null is stored as NULL, as for every other column.
    const QString v =
        QLatin1Char('(') + bodySql + QStringLiteral(" -> ") + keySql + QStringLiteral("::text)");
    return QStringLiteral("(case when json_typeof(") + v + QStringLiteral(") <> 'null' then ") +
           column.writeFn + QLatin1Char('(') + v + QStringLiteral(") end)");
}

// Decides between the two ways of reading a body. One represented column is enough to need the
// longer one, in which the represented keys are taken out before the rest is read as the table's
// row type.
bool RestSqlBuilder::writesRepresentation(const SchemaCache::Relation& rel) const {
    for (const auto& c : rel.columns)
        if (!c.writeFn.isEmpty())
            return true;
    return false;
}

// Binds the names of the represented columns as a text array. It stands to the right of a jsonb
// minus, which removes those keys from a row at one go.
QString RestSqlBuilder::repKeys(const SchemaCache::Relation& rel) {
    QStringList names;
    for (const auto& c : rel.columns)
        if (!c.writeFn.isEmpty())
            names.append(c.name);
    return param(arrayLiteral(names)) + QStringLiteral("::text[]");
}

// Makes the FROM item that turns a JSON array into rows of the table. With a represented column c,
// the row {"id":1,"c":"red"} is read from {"id":1} alone, and the whole object goes along as
// _rep_body, from which writeValue takes c. That form is named _s, as insert refers to the body by
// that alias. The ordinality keeps the rows in the order of the body.
QString RestSqlBuilder::populated(const SchemaCache::Relation& rel, const QString& rowsSql) {
    if (!writesRepresentation(rel))
        return QStringLiteral("json_populate_recordset(null::") + table(rel) +
               QStringLiteral(", ") + rowsSql + QLatin1Char(')');
    // The base type's input would refuse the represented values: they are taken from the row
    // itself and go through the column's cast.
    return QStringLiteral("(select _p.*, _e.j as \"_rep_body\" from json_array_elements(") +
           rowsSql +
           QStringLiteral(") with ordinality _e(j, o) cross join lateral "
                          "json_populate_record(null::") +
           table(rel) + QStringLiteral(", (_e.j::jsonb - ") + repKeys(rel) +
           QStringLiteral(")::json) _p order by _e.o) _s");
}

// Quotes a name as an SQL identifier, doubling quotes inside it: a"b becomes "a""b". Quoting also
// keeps upper-case letters and reserved words as they are.
QString RestSqlBuilder::quoteIdent(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString RestSqlBuilder::param(const QString& value) {
    return param(value.toUtf8());
}

// Binds a value and returns its placeholder. The number is taken after the append, so the first
// value is $1. The returned text may be used several times in the statement, as insert does with
// its body, but it should appear at least once, since an unused placeholder has no type the
// database could infer.
QString RestSqlBuilder::param(const QByteArray& value) {
    m_params.push_back(value);
    return QLatin1Char('$') + QString::number(m_params.size());
}

// Hands out a new row alias for each query level. Nested subqueries refer to the rows of outer
// levels, so a repeated alias would hide the outer row and turn a join condition into a comparison
// of a row with itself.
QString RestSqlBuilder::alias() {
    return QLatin1Char('t') + QString::number(m_alias++);
}

// Keeps the first error, which is the cause; later ones may just follow from it on the way out.
// The result is false, so that a method returning bool can report and leave in one statement.
bool RestSqlBuilder::fail(int status, const QString& code, const QString& message,
                          const QJsonValue& details, const QJsonValue& hint) {
    if (!m_error)
        m_error = Error{status, code, message, details, hint};
    return false;
}

// Returns the SQL text of a cast's type, or nullopt after recording an error. The known names are
// tried first, as an array and then as a plain type; what is left is taken for a type of the
// database, such as an enum.
std::optional<QString> RestSqlBuilder::castType(const QString& t) {
    // "_int4" is the array of int4, as the catalogue names it.
    if (t.startsWith(QLatin1Char('_')) && t.size() > 1) {
        // For "_int4" the underscore is cut off and int4 is found, giving int4[]. An element that
        // is not in the table falls through with its underscore, which is how the catalogue names
        // the array of a user's type.
        auto element = castTypes().constFind(t.mid(1).toLower());
        if (element != castTypes().cend())
            return element.value() + QStringLiteral("[]");
    }
    auto it = castTypes().constFind(t.toLower());
    if (it != castTypes().cend())
        return it.value();
    // Any other name is the catalogue's, quoted: the database answers one it lacks (42704).
    // The object-identifier types stay refused: reading a text as one looks names up in the
    // catalogue, which would tell callers what exists beyond what they may read.
    const QString name = t.toLower().left(63);
    // The optional underscore covers the array types too, so _regclass is refused like regclass.
    // The name oid has to match to its end, while reg is matched as a beginning.
    static const QRegularExpression lookups(QStringLiteral("^_?(reg|oid$)"));
    if (lookups.match(name).hasMatch()) {
        fail(400, QStringLiteral("PGRST100"),
             QStringLiteral("unsupported cast to \"%1\"").arg(t.left(40)));
        return std::nullopt;
    }
    return quoteIdent(name);
}

// Gives the SQL expression of a field on the row alias a, with its JSON path. A real column comes
// before a computed one of the same name. When neither exists the error has the form of the
// database's own 42703, and nothing is sent to the database.
std::optional<QString> RestSqlBuilder::fieldExpr(const QString& a, const SchemaCache::Relation& rel,
                                                 const RestQuery::Field& f) {
    const SchemaCache::Column* column = rel.column(f.column);
    QString e;
    if (column) {
        e = a + QLatin1Char('.') + quoteIdent(f.column);
        // Arrays and composite values are walked as JSON, and so are the columns of a
        // function's rows, whose types the cache does not know.
        if (!f.path.isEmpty() &&
            (column->category == QLatin1String("A") || column->category == QLatin1String("C") ||
             column->category.isEmpty()))
            e = QStringLiteral("to_jsonb(") + e + QLatin1Char(')');
    } else if (const auto* fn = cacheOf(rel).computedColumn(rel.name, f.column)) {
        // A computed column is a function called with the whole row, as in
        // "public"."full_name"(t0). For that reason answerColumns asks for the entire row when one
        // is selected.
        e = quoteIdent(schemaOf(rel)) + QLatin1Char('.') + quoteIdent(fn->name) + QLatin1Char('(') +
            a + QLatin1Char(')');
        // The arrow operators work on JSON only, so another return type is converted before the
        // path is walked.
        if (!f.path.isEmpty() && fn->returnType != QLatin1String("json") &&
            fn->returnType != QLatin1String("jsonb"))
            e = QStringLiteral("to_jsonb(") + e + QLatin1Char(')');
    } else {
        // Only the real columns are offered as a suggestion; computed ones are not in this list.
        QStringList names;
        for (const auto& c : rel.columns)
            names.append(c.name);
        const QString near = NameSuggestion::closest(f.column, names);
        fail(400, QStringLiteral("42703"),
             QStringLiteral("column %1.%2 does not exist").arg(rel.name, f.column.left(63)),
             QJsonValue::Null,
             near.isEmpty() ? QJsonValue(QJsonValue::Null)
                            : QJsonValue(QStringLiteral("Perhaps you meant to reference the "
                                                        "column \"%1.%2\".")
                                             .arg(rel.name, near)));
        return std::nullopt;
    }
    // Appends the path one step at a time. The path data->tags->>0 becomes
    // t0."data"->$1::text->>0, where the last step returns text and the earlier ones JSON.
    for (const auto& step : f.path) {
        const QString arrow = step.asText ? QStringLiteral("->>") : QStringLiteral("->");
        // An integer is printed back from its parsed value and picks the operator that takes an
        // array index. A key is bound as a parameter with ::text, since a bare placeholder could
        // mean either an index or a name.
        if (isInteger(step.key))
            e += arrow + QString::number(step.key.toLongLong());
        else
            e += arrow + param(step.key) + QStringLiteral("::text");
    }
    return e;
}

// Finds how the rows of an embed are linked to their parent. It tries a computed relationship,
// then, when no table has the given name, a key's constraint name or column, and otherwise direct
// foreign keys and junction tables together. One match must remain: none gives PGRST200, and
// several give PGRST201 with the choices. Level, embedExists, orderBy and answerColumns rely on
// getting the same answer for the same item.
std::optional<RestSqlBuilder::Join> RestSqlBuilder::resolve(const SchemaCache::Relation& parent,
                                                            const RestQuery::SelectItem& item) {
    const SchemaCache& pc = cacheOf(parent);
    const QString ps = schemaOf(parent);
    const SchemaCache::Relation* child = pc.relation(item.relation);
    // A table of another schema that a foreign key links to this one, when that schema is
    // exposed too.
    QString unexposed;
    const QList<SchemaCache::ForeignKey>& keys = pc.foreignKeys();
    // The keys of the parent's two ends, in the cache's order.
    QList<int> ends = pc.foreignKeysFrom(ps, parent.name) + pc.foreignKeysTo(ps, parent.name);
    // A key from a table to itself is in both lists and would count twice. Sorting the indexes
    // brings the two together for unique to drop one, and also gives the cache's order, which the
    // choices in an error message then follow.
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    // The name is not a relation of the parent's schema, so keys that cross schemas are searched,
    // outgoing first and then incoming. The first exposed schema that has the relation ends the
    // search.
    if (!child)
        for (int k : ends) {
            const SchemaCache::ForeignKey& fk = keys.at(k);
            QString other;
            if (fk.table == parent.name && fk.tableSchema == ps && fk.refTable == item.relation &&
                fk.refSchema != ps)
                other = fk.refSchema;
            else if (fk.refTable == parent.name && fk.refSchema == ps &&
                     fk.table == item.relation && fk.tableSchema != ps)
                other = fk.tableSchema;
            if (other.isEmpty())
                continue;
            if (const SchemaCache* oc = cacheFor(other)) {
                if ((child = oc->relation(item.relation)))
                    break;
            } else {
                // Remembered for the error's hint only: the caller learns that the table is there
                // but its schema is not served.
                unexposed = other;
            }
        }
    // Captures by reference, so a schema noted later, in the search by key name, still reaches the
    // hint.
    auto noRelationship = [&]() -> std::optional<Join> {
        fail(400, QStringLiteral("PGRST200"),
             QStringLiteral(
                 "Could not find a relationship between '%1' and '%2' in the schema cache")
                 .arg(parent.name, item.relation.left(63)),
             QStringLiteral("Searched for a foreign key relationship between '%1' and '%2'%3 in "
                            "the schema '%4', but no matches were found.")
                 .arg(parent.name, item.relation.left(63),
                      item.hints.isEmpty()
                          ? QString()
                          : QStringLiteral(" using the hint '%1'").arg(item.hints.front().left(63)),
                      ps),
             unexposed.isEmpty()
                 ? QJsonValue(QJsonValue::Null)
                 : QJsonValue(QStringLiteral("'%1' is in the schema '%2', which is not one of the "
                                             "exposed schemas: %3")
                                  .arg(item.relation.left(63), unexposed,
                                       SchemaCache::exposedSchemas().join(QStringLiteral(", ")))));
        return std::nullopt;
    };
    // A hint skips the functions. That leaves a way to reach the foreign keys that a function
    // named like the table would otherwise cover.
    if (item.hints.isEmpty()) {
        // A computed relationship: a function of the parent's row returning rows of a served
        // relation (a set: to-many, unless declared ROWS 1; one row: to-one), as for a table
        // that refers to itself through a junction both ways. Named like a table, it takes the
        // place of the foreign keys to that table.
        for (const SchemaCache::Function* f : pc.functions(item.relation))
            if (f->rowArgRelation == parent.name && !f->returnsRelation.isEmpty())
                if (const SchemaCache::Relation* target = pc.relation(f->returnsRelation)) {
                    Join j;
                    j.child = target;
                    j.computed = f;
                    // A function that does not return a set yields one row, and a set declared
                    // with at most one counts the same. The embed is then an object and not an
                    // array.
                    j.toOne = !f->returnsSet || f->atMostOneRow;
                    return j;
                }
    }
    if (!child) {
        // A key's constraint name, or its one column, as the target: from the side the key
        // leaves, the row it points to; from the side it points at (its referenced column), the
        // rows pointing here. Views showing a key's table are targets only when a hint names
        // one, or when the key reaches no served table.
        struct Target {
            Join join;
            // The text offered in the error's hint when several targets match, for instance
            // 'owner_id!users'.
            QString option;
            bool view = false;
        };
        QList<Target> found;
        for (int k : ends) {
            const SchemaCache::ForeignKey& fk = keys.at(k);
            const bool leaves = fk.table == parent.name && fk.tableSchema == ps;
            const bool arrives = fk.refTable == parent.name && fk.refSchema == ps;
            // Both directions are tried, as a key from a table to itself leaves and arrives at
            // once. With nodes(id, parent_id), the name parent_id matches from the leaving side
            // and gives the parent row, while id matches from the arriving side and gives the
            // children.
            for (const bool fromHere : {true, false}) {
                if (fromHere ? !leaves : !arrives)
                    continue;
                const QStringList& own = fromHere ? fk.columns : fk.refColumns;
                // A column name matches only a key made of that one column. A key over several
                // columns can be reached here by its constraint name alone.
                if (own != QStringList{item.relation} && fk.name != item.relation)
                    continue;
                const QString& otherSchema = fromHere ? fk.refSchema : fk.tableSchema;
                const QString& otherName = fromHere ? fk.refTable : fk.table;
                const SchemaCache* tc = cacheFor(otherSchema);
                if (!tc) {
                    unexposed = otherSchema;
                    continue;
                }
                const SchemaCache::Relation* target = tc->relation(otherName);
                bool hintsMatch = true;
                for (const QString& h : item.hints)
                    if (h != fk.name && h != otherName)
                        hintsMatch = false;
                if (!target || !hintsMatch)
                    continue;
                Join j;
                j.child = target;
                // A pair holds the child's column first and the parent's second, whichever side
                // carries the key. Both joinCondition and answerColumns depend on that order.
                for (qsizetype i = 0; i < fk.columns.size(); ++i)
                    j.pairs.append(fromHere ? qMakePair(fk.refColumns.at(i), fk.columns.at(i))
                                            : qMakePair(fk.columns.at(i), fk.refColumns.at(i)));
                // A key that leaves the parent points at one row. Seen from the other side there
                // may be many rows, unless the key's columns are unique in their table.
                j.toOne = fromHere || tc->isUnique(fk.table, fk.columns);
                found.append({j,
                              QLatin1Char('\'') + item.relation + QLatin1Char('!') + otherName +
                                  QLatin1Char('\''),
                              target->isView()});
            }
        }
        // Views step back as soon as a real table matches, so a view over a table does not make
        // the request ambiguous. With views alone they all stay.
        if (std::any_of(found.cbegin(), found.cend(), [](const Target& t) { return !t.view; }))
            found.removeIf([](const Target& t) { return t.view; });
        if (found.size() > 1) {
            QStringList targets;
            for (const Target& t : found)
                targets.append(t.option);
            fail(300, QStringLiteral("PGRST201"),
                 QStringLiteral("Could not embed because more than one relationship was found "
                                "for '%1' and '%2'")
                     .arg(parent.name, item.relation.left(63)),
                 QJsonValue::Null,
                 QStringLiteral("Try changing '%1' to one of the following: %2.")
                     .arg(item.relation.left(63), targets.join(QStringLiteral(", "))));
            return std::nullopt;
        }
        return found.isEmpty() ? noRelationship() : std::optional<Join>(found.front().join);
    }
    struct Candidate {
        Join join;
        // For a junction this is its key to the parent, and fk2 below is set. Both point into the
        // cache's list of keys, so a candidate is good only while that cache lives.
        const SchemaCache::ForeignKey* fk;
        // True when the parent's own table holds the key. Junction candidates have false here, so
        // fk2 has to be looked at first.
        bool manyToOne;
        const SchemaCache::ForeignKey* fk2 = nullptr; // many-to-many: junction to child
    };
    QList<Candidate> candidates;
    const QString cs = schemaOf(*child);
    for (int k : ends) {
        const SchemaCache::ForeignKey& fk = keys.at(k);
        // Each hint has to name the key or one of its columns, on either end. Without hints the
        // loop does not run and the key passes.
        auto matchesHints = [&] {
            for (const QString& h : item.hints)
                if (h != fk.name && !fk.columns.contains(h) && !fk.refColumns.contains(h))
                    return false;
            return true;
        };
        if (!matchesHints())
            continue;
        // This test and the next are separate on purpose: a key from a table to itself passes both
        // and gives two candidates. The first of them, the row pointed to, is removed further
        // down.
        if (fk.table == parent.name && fk.tableSchema == ps && fk.refTable == child->name &&
            fk.refSchema == cs) {
            Join j;
            j.child = child;
            j.toOne = true;
            for (qsizetype i = 0; i < fk.columns.size(); ++i)
                j.pairs.append({fk.refColumns.at(i), fk.columns.at(i)});
            candidates.append({j, &fk, true});
        }
        if (fk.refTable == parent.name && fk.refSchema == ps && fk.table == child->name &&
            fk.tableSchema == cs) {
            Join j;
            j.child = child;
            // Unique columns on the child's side mean at most one row per parent, so a one-to-one
            // link is shown as an object from this side as well.
            j.toOne = cacheOf(*child).isUnique(fk.table, fk.columns);
            for (qsizetype i = 0; i < fk.columns.size(); ++i)
                j.pairs.append({fk.columns.at(i), fk.refColumns.at(i)});
            candidates.append({j, &fk, false});
        }
    }
    // Many-to-many: a junction table whose primary key holds a foreign key to each side.
    // The hint may name the junction or either of its keys.
    for (int kp : pc.foreignKeysTo(ps, parent.name)) {
        const SchemaCache::ForeignKey& toParent = keys.at(kp);
        // Only tables in the parent's own schema serve as junctions, and neither the parent nor a
        // table named like the child does. Those are already covered by the direct keys above.
        if (toParent.refTable != parent.name || toParent.refSchema != ps ||
            toParent.tableSchema != ps || toParent.table == parent.name ||
            toParent.table == child->name)
            continue;
        const SchemaCache::Relation* junction = pc.relation(toParent.table);
        if (!junction || junction->primaryKey.isEmpty())
            continue;
        // Asks whether the given columns all belong to the junction's primary key. Requiring it
        // for both keys keeps out an ordinary table that merely refers to the two sides, such as
        // an orders table with a customer and a product.
        auto inKey = [&](const QStringList& cols) {
            for (const QString& c : cols)
                if (!junction->primaryKey.contains(c))
                    return false;
            return true;
        };
        if (!inKey(toParent.columns))
            continue;
        for (int kc : pc.foreignKeysFrom(ps, junction->name)) {
            const SchemaCache::ForeignKey& toChild = keys.at(kc);
            // Comparing addresses works because both references point into the same list. It stops
            // a key from serving as both ends of the junction, while a second key to the same
            // table is let through.
            if (&toChild == &toParent || toChild.table != junction->name ||
                toChild.tableSchema != ps || toChild.refTable != child->name ||
                toChild.refSchema != cs || !inKey(toChild.columns))
                continue;
            // A junction between rows of one table gives two ways, one per key: a key's name
            // or column as the hint picks the way whose key leads to the embedded rows.
            const bool selfJunction =
                toParent.refTable == toChild.refTable && toParent.refSchema == toChild.refSchema;
            // Take follows(follower_id, followee_id), both pointing to users. The hint follower_id
            // fits only the way whose child key is follower_id, so the embedded rows are the
            // followers. Between two different tables the key to the parent may be named too, as
            // there is no second way it could be confused with.
            bool hintsMatch = true;
            for (const QString& h : item.hints)
                if (h != junction->name && h != toChild.name &&
                    (selfJunction ? toChild.columns != QStringList{h} : h != toParent.name))
                    hintsMatch = false;
            if (!hintsMatch)
                continue;
            // Pairs here start with the junction's column, followed by the child's or the
            // parent's. The list called pairs stays empty, and joinCondition looks at the junction
            // first.
            Join j;
            j.child = child;
            j.junction = junction;
            for (qsizetype i = 0; i < toChild.columns.size(); ++i)
                j.junctionChild.append({toChild.columns.at(i), toChild.refColumns.at(i)});
            for (qsizetype i = 0; i < toParent.columns.size(); ++i)
                j.junctionParent.append({toParent.columns.at(i), toParent.refColumns.at(i)});
            candidates.append({j, &toParent, false, &toChild});
        }
    }
    // A self-reference named by the table (`nodes(...)`, `nodes!parent_id(...)`) embeds the
    // rows pointing here; the row pointed to is embedded by naming the column (`parent_id(...)`).
    if (child == &parent || (child->name == parent.name && cs == ps))
        candidates.removeIf([](const Candidate& c) {
            return c.manyToOne && !c.fk2 && c.fk->table == c.fk->refTable &&
                   c.fk->tableSchema == c.fk->refSchema;
        });
    // With no candidate, or after the self-reference above was the sole one and got removed, the
    // request is answered as having no relationship.
    if (candidates.isEmpty())
        return noRelationship();
    // Nothing is guessed when several links fit. The details describe each one, and the hint lists
    // names that this method accepts as a hint on the next request.
    if (candidates.size() > 1) {
        QJsonArray details;
        QStringList options;
        for (const auto& c : candidates) {
            auto columns = [](const QString& table, const QStringList& cols) -> QString {
                return table + QLatin1Char('(') + cols.join(QStringLiteral(", ")) +
                       QLatin1Char(')');
            };
            QString relationship;
            if (c.fk2)
                relationship = c.join.junction->name + QStringLiteral(" using ") + c.fk->name +
                               columns(QString(), c.fk->columns) + QStringLiteral(" and ") +
                               c.fk2->name + columns(QString(), c.fk2->columns);
            else if (c.manyToOne)
                relationship = c.fk->name + QStringLiteral(" using ") +
                               columns(parent.name, c.fk->columns) + QStringLiteral(" and ") +
                               columns(child->name, c.fk->refColumns);
            else // seen from the referenced side: its columns first
                relationship = c.fk->name + QStringLiteral(" using ") +
                               columns(parent.name, c.fk->refColumns) + QStringLiteral(" and ") +
                               columns(child->name, c.fk->columns);
            const QString embedding = parent.name + QStringLiteral(" with ") + child->name;
            // A key whose columns are unique where it starts is one-to-one either way.
            const bool oneToOne =
                c.manyToOne ? cacheOf(parent).isUnique(c.fk->table, c.fk->columns) : c.join.toOne;
            // The order of the tests counts: a junction also has manyToOne false, and a unique key
            // has to be seen as one-to-one before its direction is considered.
            const QString cardinality = c.fk2         ? QStringLiteral("many-to-many")
                                        : oneToOne    ? QStringLiteral("one-to-one")
                                        : c.manyToOne ? QStringLiteral("many-to-one")
                                                      : QStringLiteral("one-to-many");
            QJsonObject d;
            d.insert(QStringLiteral("cardinality"), cardinality);
            d.insert(QStringLiteral("embedding"), embedding);
            d.insert(QStringLiteral("relationship"), relationship);
            details.append(d);
            // Both ways through a self-junction share the junction's name, so there the option
            // names the key to the child, which tells them apart. Elsewhere the junction or the
            // constraint name is offered.
            const bool selfJunction =
                c.fk2 && c.fk->refTable == c.fk2->refTable && c.fk->refSchema == c.fk2->refSchema;
            options.append(QLatin1Char('\'') + child->name + QLatin1Char('!') +
                           (selfJunction ? c.fk2->name
                            : c.fk2      ? c.join.junction->name
                                         : c.fk->name) +
                           QLatin1Char('\''));
        }
        fail(300, QStringLiteral("PGRST201"),
             QStringLiteral(
                 "Could not embed because more than one relationship was found for '%1' and '%2'")
                 .arg(parent.name, child->name),
             details,
             QStringLiteral("Try changing '%1' to one of the following: %2. Find the desired "
                            "relationship in the 'details' key.")
                 .arg(child->name, options.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    return candidates.front().join;
}

// Gives the FROM item for an embed's rows. A function call mentions the parent's alias, so it may
// stand only in a subquery where that alias is visible, as in the subqueries built here for
// embeds, filters and related orders.
QString RestSqlBuilder::source(const Join& j, const QString& parentAlias) const {
    // A computed relationship's rows are its function's, called with the parent's row.
    if (j.computed)
        return quoteIdent(schemaOf(*j.child)) + QLatin1Char('.') + quoteIdent(j.computed->name) +
               QLatin1Char('(') + parentAlias + QLatin1Char(')');
    return table(*j.child);
}

// Builds the condition that ties a child row to its parent row. The result is never empty for a
// computed relationship, where it is true or a test for a real row, so callers can add further
// conditions with "and".
QString RestSqlBuilder::joinCondition(const Join& j, const QString& childAlias,
                                      const QString& parentAlias) const {
    // A function of one row that finds none gives a row of nulls: that is no row.
    if (j.computed)
        return j.computed->returnsSet
                   ? QStringLiteral("true")
                   : QStringLiteral("not (") + childAlias + QStringLiteral(" is null)");
    QStringList parts;
    if (j.junction) {
        // The junction's alias derives from the child's, as t1_j from t1, and is therefore as
        // unique as that one without using up a number.
        const QString x = childAlias + QStringLiteral("_j");
        for (const auto& [jc, c] : j.junctionChild)
            parts.append(x + QLatin1Char('.') + quoteIdent(jc) + QStringLiteral(" = ") +
                         childAlias + QLatin1Char('.') + quoteIdent(c));
        for (const auto& [jc, p] : j.junctionParent)
            parts.append(x + QLatin1Char('.') + quoteIdent(jc) + QStringLiteral(" = ") +
                         parentAlias + QLatin1Char('.') + quoteIdent(p));
        // Testing with exists, and not joining the junction, keeps a child row single even if
        // several junction rows link it to the same parent, as can happen when the primary key has
        // further columns.
        return QStringLiteral("exists (select 1 from ") + table(*j.junction) + QLatin1Char(' ') +
               x + QStringLiteral(" where ") + parts.join(QStringLiteral(" and ")) +
               QLatin1Char(')');
    }
    for (const auto& [c, p] : j.pairs)
        parts.append(childAlias + QLatin1Char('.') + quoteIdent(c) + QStringLiteral(" = ") +
                     parentAlias + QLatin1Char('.') + quoteIdent(p));
    return parts.join(QStringLiteral(" and "));
}

// Tests whether a parent row has a matching row in the embed. The embed's own filters are part of
// the test through where, which comes back here for nested embeds, so a chain of inner embeds is
// checked to its end. The negation is left to the caller, who puts "not " in front.
std::optional<QString> RestSqlBuilder::embedExists(const QString& a,
                                                   const SchemaCache::Relation& rel,
                                                   const RestQuery::SelectItem& item, int depth) {
    auto j = resolve(rel, item);
    if (!j)
        return std::nullopt;
    const QString c = alias();
    auto w = where(c, *j->child, *item.node, depth + 1);
    if (!w)
        return std::nullopt;
    return QStringLiteral("exists (select 1 from ") + source(*j, a) + QLatin1Char(' ') + c +
           QStringLiteral(" where ") + joinCondition(*j, c, a) + QStringLiteral(" and ") + *w +
           QLatin1Char(')');
}

// Turns one filter or logic tree into a boolean expression. The node is the query level whose
// embeds a leaf may name. Groups recurse with the same row alias, and a failing child stops the
// whole tree, its error already recorded.
std::optional<QString> RestSqlBuilder::condition(const QString& a, const SchemaCache::Relation& rel,
                                                 const RestQuery::Condition& c, int depth,
                                                 const RestQuery::Node* node) {
    // Limits the recursion by the depth of and/or groups. The filters of an embed start again at
    // zero, because where passes 0 for each.
    if (depth > RestQuery::kMaxDepth * 2) {
        fail(400, QStringLiteral("PGRST100"), QStringLiteral("logic tree nests too deeply"));
        return std::nullopt;
    }
    QString sql;
    if (c.kind != CKind::Leaf) {
        QStringList parts;
        for (const auto& child : c.children) {
            auto s = condition(a, rel, child, depth + 1, node);
            if (!s)
                return std::nullopt;
            parts.append(*s);
        }
        // An empty group becomes true, since empty parentheses are not valid SQL. The parentheses
        // around a filled one keep its "or" together when where joins it to other filters with
        // "and".
        sql = parts.isEmpty() ? QStringLiteral("true")
                              : QLatin1Char('(') +
                                    parts.join(c.kind == CKind::And ? QStringLiteral(" and ")
                                                                    : QStringLiteral(" or ")) +
                                    QLatin1Char(')');
    } else {
        // Inside a logic tree, `emb.is.null` asks whether an embed of this level has a row.
        const RestQuery::SelectItem* embed = nullptr;
        // A real column takes precedence over an embed of the same name, and a field with a JSON
        // path can't mean an embed.
        if (node && c.field.path.isEmpty() && !rel.column(c.field.column))
            for (const auto& item : node->select)
                if (item.kind == Kind::Embed && item.name() == c.field.column)
                    embed = &item;
        // The negation is settled here and the method returns at once; going on to the end would
        // apply it a second time. So is.null gives not exists, and not.is.null gives exists.
        if (embed && c.op == QLatin1String("is") && c.value.toLower() == QLatin1String("null")) {
            auto exists = embedExists(a, rel, *embed, depth);
            if (!exists)
                return std::nullopt;
            return c.negated ? *exists : QStringLiteral("not ") + *exists;
        }
        if (embed) {
            fail(400, QStringLiteral("PGRST120"),
                 QStringLiteral("Bad operator on the '%1' embedded resource")
                     .arg(c.field.column.left(63)),
                 QStringLiteral(
                     "Only is null or not is null filters are allowed on embedded resources"));
            return std::nullopt;
        }
        auto e = fieldExpr(a, rel, c.field);
        if (!e)
            return std::nullopt;
        const QString& op = c.op;
        // The words after "is" are SQL syntax and can't be parameters. The value is compared with
        // a fixed list, and just a word from that list gets into the text.
        if (op == QLatin1String("is")) {
            const QString v = c.value.toLower();
            if (v == QLatin1String("null"))
                sql = *e + QStringLiteral(" is null");
            else if (v == QLatin1String("not_null"))
                sql = *e + QStringLiteral(" is not null");
            else if (v == QLatin1String("true") || v == QLatin1String("false") ||
                     v == QLatin1String("unknown"))
                sql = *e + QStringLiteral(" is ") + v;
            else {
                fail(400, QStringLiteral("PGRST100"),
                     QStringLiteral("is accepts null, not_null, true, false or unknown"));
                return std::nullopt;
            }
        } else if (op == QLatin1String("in")) {
            // The whole list is one array parameter, so the statement's text does not change with
            // the number of items. The filter in.(1,2) binds {"1","2"} and reads t0."id" =
            // any($1); an empty array matches no row.
            QStringList items;
            if (!RestQuery::parseList(c.value, &items)) {
                fail(400, QStringLiteral("PGRST100"),
                     QStringLiteral("in expects a list: in.(a,b)"));
                return std::nullopt;
            }
            const SchemaCache::Column* column =
                c.field.path.isEmpty() ? rel.column(c.field.column) : nullptr;
            sql = *e + QStringLiteral(" = any(") +
                  filterValue(column, param(arrayLiteral(items)), true) + QLatin1Char(')');
        } else if (op.endsWith(QLatin1String("fts"))) {
            // A configuration is a name; digits would be read as an object id.
            static const QRegularExpression configName(
                QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
            // A configuration consisting of digits would pass the ::regconfig cast as an object
            // id, hence the pattern asks for a letter or underscore first.
            if (!c.modifier.isEmpty() && !configName.match(c.modifier).hasMatch()) {
                fail(400, QStringLiteral("PGRST100"),
                     QStringLiteral("\"%1\" is not a text search configuration name")
                         .arg(c.modifier.left(40)));
                return std::nullopt;
            }
            // Any operator ending in fts that is not one of the first three is treated as a web
            // search.
            const QString fn = op == QLatin1String("fts")     ? QStringLiteral("to_tsquery")
                               : op == QLatin1String("plfts") ? QStringLiteral("plainto_tsquery")
                               : op == QLatin1String("phfts")
                                   ? QStringLiteral("phraseto_tsquery")
                                   : QStringLiteral("websearch_to_tsquery");
            // The placeholder is bound once, and its text is used for both the document and the
            // query, so the two are parsed with the same configuration. Without a modifier the
            // database's default configuration applies.
            const QString config = c.modifier.isEmpty()
                                       ? QString()
                                       : param(c.modifier) + QStringLiteral("::regconfig, ");
            // Text and JSON are searched through their document vector.
            const SchemaCache::Column* column = rel.column(c.field.column);
            // Holds only without a JSON path, as a value taken out of a column is not the column's
            // vector. For a tsvector the configuration affects just the query side.
            const bool vector =
                c.field.path.isEmpty() && (column ? column->baseType == QLatin1String("tsvector")
                                                  : isVectorFunction(rel, c.field.column));
            const QString document =
                vector ? *e : QStringLiteral("to_tsvector(") + config + *e + QLatin1Char(')');
            sql = document + QStringLiteral(" @@ ") + fn + QLatin1Char('(') + config +
                  param(c.value) + QLatin1Char(')');
        } else {
            const QString sqlOp = binaryOps().value(op);
            QString value = c.value;
            // Comparisons read the value as the column's domain represents it.
            static const QSet<QString> comparisons = {
                QStringLiteral("eq"),        QStringLiteral("neq"), QStringLiteral("gt"),
                QStringLiteral("gte"),       QStringLiteral("lt"),  QStringLiteral("lte"),
                QStringLiteral("isdistinct")};
            // Stays null for patterns, containment and ranges, whose right side is not a value of
            // the column, and for JSON paths. A null column makes filterValue leave the parameter
            // alone.
            const SchemaCache::Column* represented =
                c.field.path.isEmpty() && comparisons.contains(op) ? rel.column(c.field.column)
                                                                   : nullptr;
            // The star stands for the SQL wildcard, as a percent sign would need escaping in a
            // URL: like.*son becomes like '%son'. This comes before the any/all branch, so
            // patterns in a list are covered as well.
            if (op == QLatin1String("like") || op == QLatin1String("ilike"))
                value.replace(QLatin1Char('*'), QLatin1Char('%'));
            if (c.modifier == QLatin1String("any") || c.modifier == QLatin1String("all")) {
                static const QSet<QString> quantifiable = {
                    QStringLiteral("eq"),    QStringLiteral("neq"),   QStringLiteral("gt"),
                    QStringLiteral("gte"),   QStringLiteral("lt"),    QStringLiteral("lte"),
                    QStringLiteral("like"),  QStringLiteral("ilike"), QStringLiteral("match"),
                    QStringLiteral("imatch")};
                // The allowed operators are those that compare with one item at a time. For
                // others, such as cs, the right side is itself an array or range.
                if (!quantifiable.contains(op)) {
                    fail(400, QStringLiteral("PGRST100"),
                         QStringLiteral("(any)/(all) do not apply to %1").arg(op));
                    return std::nullopt;
                }
                // The value is bound as an array literal the way the caller wrote it, without
                // being parsed as for "in": eq(any).{3,4} gives t0."id" = any($1) with {3,4}. The
                // modifier is known to be "any" or "all" at this point, so it can go into the
                // text.
                sql = *e + QLatin1Char(' ') + sqlOp + QLatin1Char(' ') + c.modifier +
                      QLatin1Char('(') + filterValue(represented, param(value), true) +
                      QLatin1Char(')');
            } else if (!c.modifier.isEmpty()) {
                fail(400, QStringLiteral("PGRST100"),
                     QStringLiteral("unknown operator modifier \"%1\"").arg(c.modifier.left(20)));
                return std::nullopt;
            } else {
                // The placeholder carries no cast, so the database gives it the type that fits the
                // left side: age=gte.18 becomes t0."age" >= $1 with 18 read as the column's type.
                sql = *e + QLatin1Char(' ') + sqlOp + QLatin1Char(' ') +
                      filterValue(represented, param(value), false);
            }
        }
    }
    // Negation wraps the finished expression. With a null on the left the result stays null, so
    // such a row matches neither the filter nor its negation.
    if (c.negated)
        sql = QStringLiteral("not (") + sql + QLatin1Char(')');
    return sql;
}

// Joins the filters of one level and its conditions on embeds. Without conditions it returns
// "true", which lets callers write "where" or add "and" without checking. The embeds are seen as
// conditions here, and their shown rows are built apart by embedSubquery.
std::optional<QString> RestSqlBuilder::where(const QString& a, const SchemaCache::Relation& rel,
                                             const RestQuery::Node& node, int depth) {
    QStringList parts;
    for (const auto& f : node.filters) {
        auto s = condition(a, rel, f, 0, &node);
        if (!s)
            return std::nullopt;
        parts.append(*s);
    }
    // Inner embeds and existence filters keep only parents with matching children.
    for (const auto& item : node.select) {
        if (item.kind != Kind::Embed)
            continue;
        // An embed can be made a condition by !inner or by a filter on its name. The second loop
        // matches by the shown name, so an aliased embed is filtered by its alias.
        bool required = item.inner;
        bool forbidden = false;
        for (const auto& ex : node.existence)
            if (ex.embed == item.name()) {
                if (ex.isNull)
                    forbidden = true;
                else
                    required = true;
            }
        if (!required && !forbidden)
            continue;
        auto exists = embedExists(a, rel, item, depth);
        if (!exists)
            return std::nullopt;
        // If an inner embed is also asked to be null, the null test wins and the parents without a
        // matching child are kept.
        parts.append(forbidden ? QStringLiteral("not ") + *exists : *exists);
    }
    return parts.isEmpty() ? QStringLiteral("true") : parts.join(QStringLiteral(" and "));
}

// Returns the clause with a leading space so that it can be appended as it is. An empty string
// means no order was asked for, while nullopt means an error; callers must not mix up the two.
std::optional<QString> RestSqlBuilder::orderBy(const QString& a, const SchemaCache::Relation& rel,
                                               const RestQuery::Node& node) {
    if (node.order.isEmpty())
        return QString();
    QStringList parts;
    for (const auto& t : node.order) {
        QString e;
        if (!t.embed.isEmpty()) {
            // A related order names an embed of the select, by its alias if it has one.
            const RestQuery::SelectItem* probe = nullptr;
            for (const auto& item : node.select)
                if (item.kind == Kind::Embed && item.name() == t.embed) {
                    probe = &item;
                    break;
                }
            if (!probe) {
                fail(400, QStringLiteral("PGRST108"),
                     QStringLiteral("'%1' is not an embedded resource in this request")
                         .arg(t.embed.left(63)),
                     QJsonValue::Null,
                     QStringLiteral("Verify that '%1' is included in the 'select' query parameter.")
                         .arg(t.embed.left(63)));
                return std::nullopt;
            }
            // The link is resolved anew and read under its own alias, so the order does not depend
            // on how level builds the embed. The embed's filters are not applied to this subquery.
            auto j = resolve(rel, *probe);
            if (!j)
                return std::nullopt;
            // A sort key is one value per parent row, which a to-many embed can't give.
            if (!j->toOne) {
                fail(
                    400, QStringLiteral("PGRST118"),
                    QStringLiteral("A related order on '%1' is not possible").arg(t.embed.left(63)),
                    QStringLiteral(
                        "'%1' and '%2' do not form a many-to-one or one-to-one relationship")
                        .arg(rel.name, t.embed.left(63)));
                return std::nullopt;
            }
            const QString c = alias();
            auto fe = fieldExpr(c, *j->child, t.field);
            if (!fe)
                return std::nullopt;
            // The limit keeps the subquery to one value, since an expression that returned two
            // rows would make the database stop with an error.
            e = QStringLiteral("(select ") + *fe + QStringLiteral(" from ") + source(*j, a) +
                QLatin1Char(' ') + c + QStringLiteral(" where ") + joinCondition(*j, c, a) +
                QStringLiteral(" limit 1)");
        } else {
            auto fe = fieldExpr(a, rel, t.field);
            if (!fe)
                return std::nullopt;
            e = *fe;
        }
        e += t.descending ? QStringLiteral(" desc") : QStringLiteral(" asc");
        // With neither value the database decides: nulls come last in ascending and first in
        // descending order.
        if (t.nulls == 1)
            e += QStringLiteral(" nulls first");
        else if (t.nulls == 2)
            e += QStringLiteral(" nulls last");
        parts.append(e);
    }
    return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

// Both parts are numbers by type, so they go into the text without a parameter. Callers add this
// after the order, and leave it out of the query used for counting or planning.
QString RestSqlBuilder::limitOffset(const RestQuery::Node& node) {
    QString s;
    if (node.limit)
        s += QStringLiteral(" limit ") + QString::number(*node.limit);
    if (node.offset)
        s += QStringLiteral(" offset ") + QString::number(*node.offset);
    return s;
}

// PostgreSQL has no limit on update or delete, so the limit moves to a subquery that selects the
// keys to touch. The result is a condition added after the main filters, such as " and (t0."id")
// in (select t1."id" ... order by ... limit 5)", or an empty string when there is neither limit
// nor offset.
std::optional<QString> RestSqlBuilder::limitedRows(const QString& a,
                                                   const SchemaCache::Relation& rel,
                                                   const RestQuery& q) {
    if (!q.root.limit && !q.root.offset)
        return QString();
    // Without an order the rows a limit leaves are any rows: refused, not guessed.
    if (q.root.order.isEmpty()) {
        fail(400, QStringLiteral("PGRST109"),
             QStringLiteral("A 'limit' was applied without an explicit 'order'"), QJsonValue::Null,
             QStringLiteral("Apply an 'order' using unique column(s)"));
        return std::nullopt;
    }
    // The subquery needs an alias of its own, so the filters are built again for it. Their values
    // are bound a second time: a filter that used $1 outside uses $2 or later in here.
    const QString l = alias();
    auto w = where(l, rel, q.root, 0);
    if (!w)
        return std::nullopt;
    auto ord = orderBy(l, rel, q.root);
    if (!ord)
        return std::nullopt;
    // The rows are told by their key, or by their place in a table without one.
    const QStringList key =
        rel.primaryKey.isEmpty() ? QStringList{QStringLiteral("ctid")} : rel.primaryKey;
    QStringList outer;
    QStringList inner;
    // Both lists are filled in the same loop because a row comparison matches columns by position,
    // which matters for a key over several columns.
    for (const QString& k : key) {
        outer.append(a + QLatin1Char('.') + quoteIdent(k));
        inner.append(l + QLatin1Char('.') + quoteIdent(k));
    }
    return QStringLiteral(" and (") + outer.join(QStringLiteral(", ")) +
           QStringLiteral(") in (select ") + inner.join(QStringLiteral(", ")) +
           QStringLiteral(" from ") + table(rel) + QLatin1Char(' ') + l +
           QStringLiteral(" where ") + *w + *ord + limitOffset(q.root) + QLatin1Char(')');
}

// Builds the correlated subquery that yields an embed's rows for one parent row. It has three
// forms: plain columns for a spread, an object for a to-one link and an array for a to-many link.
// The call to level descends into nested embeds.
std::optional<QString> RestSqlBuilder::embedSubquery(const QString& pa,
                                                     const SchemaCache::Relation& parent,
                                                     const RestQuery::SelectItem& item, int depth) {
    auto j = resolve(parent, item);
    if (!j)
        return std::nullopt;
    const QString c = alias();
    // Select list, filters and order are built one after the other, and each may bind parameters.
    // Their order here only decides the numbering, since the placeholders are already in the text
    // when the pieces are put together.
    auto lv = level(c, *j->child, *item.node, depth + 1);
    if (!lv)
        return std::nullopt;
    auto w = where(c, *j->child, *item.node, depth + 1);
    if (!w)
        return std::nullopt;
    auto ord = orderBy(c, *j->child, *item.node);
    if (!ord)
        return std::nullopt;
    const QString inner = QStringLiteral("select ") + lv->select + QStringLiteral(" from ") +
                          source(*j, pa) + QLatin1Char(' ') + c + lv->joins +
                          QStringLiteral(" where ") + joinCondition(*j, c, pa) +
                          QStringLiteral(" and ") + *w + lv->groupBy + *ord;
    // A spread puts the child's columns among the parent's, so there can be one row at most. The
    // bare select is returned, and level joins it laterally.
    if (item.spread) {
        if (!j->toOne) {
            fail(
                400, QStringLiteral("PGRST119"),
                QStringLiteral("A spread operation on '%1' is not possible")
                    .arg(item.relation.left(63)),
                QStringLiteral("'%1' and '%2' do not form a many-to-one or one-to-one relationship")
                    .arg(parent.name, item.relation.left(63)));
            return std::nullopt;
        }
        return inner + QStringLiteral(" limit 1");
    }
    const QString e = QLatin1Char('_') + c;
    // When no row matches, the scalar subquery is null and the embed shows as null. The embed's
    // own limit and offset are not used in this form.
    if (j->toOne)
        return QStringLiteral("(select row_to_json(") + e + QStringLiteral(") from (") + inner +
               QStringLiteral(" limit 1) ") + e + QLatin1Char(')');
    // json_agg over no rows is null, so coalesce makes it an empty array. The limit stands in the
    // inner select: it has to cut the rows before they are aggregated into one value.
    return QStringLiteral("(select coalesce(json_agg(") + e + QStringLiteral("), '[]') from (") +
           inner + limitOffset(*item.node) + QStringLiteral(") ") + e + QLatin1Char(')');
}

// Builds what one query level selects: the items, the lateral joins that spreads need and the
// grouping that aggregates need. The caller places the three parts in its own select. The depth
// counts embeds, 0 being the request's own table.
std::optional<RestSqlBuilder::Level> RestSqlBuilder::level(const QString& a,
                                                           const SchemaCache::Relation& rel,
                                                           const RestQuery::Node& node, int depth) {
    if (depth > RestQuery::kMaxDepth) {
        fail(400, QStringLiteral("PGRST100"), QStringLiteral("select nests too deeply"));
        return std::nullopt;
    }
    Level lv;
    QStringList items;
    QStringList groups;
    bool aggregated = false;
    bool star = false;
    for (const auto& item : node.select) {
        switch (item.kind) {
        case Kind::Star: {
            // Columns with a representation are read through it, so the star is spelled out.
            bool represented = false;
            for (const auto& c : rel.columns)
                represented = represented || !c.readFn.isEmpty();
            if (!represented) {
                items.append(a + QStringLiteral(".*"));
            } else {
                // The "as" keeps the column's name on a converted value. Without it the JSON key
                // would be the name of the read function.
                for (const auto& c : rel.columns) {
                    const QString col = a + QLatin1Char('.') + quoteIdent(c.name);
                    items.append(c.readFn.isEmpty()
                                     ? col
                                     : c.readFn + QLatin1Char('(') + col + QStringLiteral(") as ") +
                                           quoteIdent(c.name));
                }
            }
            star = true;
            break;
        }
        // A count over the level's rows. It marks the level as aggregated, so that the plain
        // fields beside it are collected into group by.
        case Kind::CountAll: {
            QString e = QStringLiteral("count(*)");
            if (!item.aggregateCast.isEmpty()) {
                auto t = castType(item.aggregateCast);
                if (!t)
                    return std::nullopt;
                e = QLatin1Char('(') + e + QStringLiteral(")::") + *t;
            }
            items.append(e + QStringLiteral(" as ") +
                         quoteIdent(item.alias.isEmpty() ? QStringLiteral("count") : item.alias));
            aggregated = true;
            break;
        }
        case Kind::Field: {
            // rel(count): the number of embedded rows, when the table has no such column.
            if (depth > 0 && item.field.column == QLatin1String("count") &&
                item.field.path.isEmpty() && !rel.column(QStringLiteral("count"))) {
                items.append(
                    QStringLiteral("count(*) as ") +
                    quoteIdent(item.alias.isEmpty() ? QStringLiteral("count") : item.alias));
                aggregated = true;
                break;
            }
            // From here one field passes through up to four steps in a fixed order: expression,
            // cast, aggregate and cast of the result. Selecting amount::int.sum()::text gives
            // (sum((t0."amount")::integer))::text.
            auto e = fieldExpr(a, rel, item.field);
            if (!e)
                return std::nullopt;
            QString expr = *e;
            // The value as its domain represents it, unless the caller casts or aggregates it.
            QString shown;
            if (const auto* col = rel.column(item.field.column);
                col && !col->readFn.isEmpty() && item.field.path.isEmpty() && item.cast.isEmpty() &&
                item.aggregate.isEmpty())
                shown = col->readFn + QLatin1Char('(') + expr + QLatin1Char(')');
            if (!item.cast.isEmpty()) {
                auto t = castType(item.cast);
                if (!t)
                    return std::nullopt;
                expr = QLatin1Char('(') + expr + QStringLiteral(")::") + *t;
            }
            if (!item.aggregate.isEmpty()) {
                expr = item.aggregate + QLatin1Char('(') + expr + QLatin1Char(')');
                if (!item.aggregateCast.isEmpty()) {
                    auto t = castType(item.aggregateCast);
                    if (!t)
                        return std::nullopt;
                    expr = QLatin1Char('(') + expr + QStringLiteral(")::") + *t;
                }
                aggregated = true;
            } else {
                // Grouping uses the stored value and not its shown form; a function of a grouped
                // column is still valid in the select list.
                groups.append(expr);
            }
            // An alias comes first, then the aggregate's name, so amount.sum() is shown as sum.
            // Two such aggregates without aliases would both carry that name.
            const QString name = !item.alias.isEmpty()       ? item.alias
                                 : !item.aggregate.isEmpty() ? item.aggregate
                                                             : item.field.outputName();
            items.append((shown.isEmpty() ? expr : shown) + QStringLiteral(" as ") +
                         quoteIdent(name));
            break;
        }
        case Kind::Embed: {
            // Such an embed has no item in the result; its effect is in where. The call to resolve
            // is made for its error alone, so a wrong name is refused even if nothing filters on
            // it.
            if (selectsNothing(item) && !item.spread) {
                // An empty embed only filters; it still has to name a relationship.
                if (!resolve(rel, item))
                    return std::nullopt;
                break;
            }
            auto sub = embedSubquery(a, rel, item, depth);
            if (!sub)
                return std::nullopt;
            if (item.spread) {
                // Spread rows are named s followed by a number from the counter that alias uses.
                // The left join on true keeps a parent without a linked row, with nulls in the
                // spread columns.
                const QString s = QLatin1Char('s') + QString::number(m_alias++);
                lv.joins += QStringLiteral(" left join lateral (") + *sub + QStringLiteral(") ") +
                            s + QStringLiteral(" on true");
                items.append(s + QStringLiteral(".*"));
            } else {
                items.append(*sub + QStringLiteral(" as ") + quoteIdent(item.name()));
            }
            break;
        }
        }
    }
    // Fields without an aggregate become the groups: status,amount.sum() gives one row per status.
    // If there are aggregates only, no group by is added and the whole level is one row.
    if (aggregated) {
        if (star) {
            fail(400, QStringLiteral("PGRST123"),
                 QStringLiteral("Use of aggregate functions with * is not possible"));
            return std::nullopt;
        }
        if (!groups.isEmpty())
            lv.groupBy = QStringLiteral(" group by ") + groups.join(QStringLiteral(", "));
    }
    // The text may be empty, as when a level holds nothing but filtering embeds. PostgreSQL
    // accepts a select without items, and each such row becomes {}.
    lv.select = items.isEmpty() ? QString() : items.join(QStringLiteral(", "));
    return lv;
}

// Builds the statement for reading a table or view. The usual result is one row with the total,
// the number of rows on the page and the body. When m_rowsApart is set it is one column with a
// JSON object per row instead, so whoever runs the statement has to look at that flag first.
std::optional<PgStatement>
RestSqlBuilder::read(const RestQuery& q, const SchemaCache::Relation& rel, const ReadOptions& o) {
    // Cleared at the start, so that a build that fails below does not leave the flag on.
    m_rowsApart = false;
    const QString a = alias();
    auto lv = level(a, rel, q.root, 0);
    if (!lv)
        return std::nullopt;
    auto w = where(a, rel, q.root, 0);
    if (!w)
        return std::nullopt;
    auto ord = orderBy(a, rel, q.root);
    if (!ord)
        return std::nullopt;
    const QString from = table(rel) + QLatin1Char(' ') + a;
    const QString rows = QStringLiteral("select ") + lv->select + QStringLiteral(" from ") + from +
                         lv->joins + QStringLiteral(" where ") + *w + lv->groupBy + *ord;
    // The rows are counted without the lateral joins, which yield at most one row each and so
    // can't change the number. Order and limit are left out too, as the total is over the whole
    // match. The filters are the same text with the same placeholders.
    const QString total = totalExpr(o, QStringLiteral("select 1 from ") + from +
                                           QStringLiteral(" where ") + *w + lv->groupBy);
    // Uncounted JSON reads send each row's object as it is made, and the server joins them as
    // json_agg would: json_agg's one growing text costs a large read more than making it.
    m_rowsApart = o.count == Count::None && !o.csv && !o.stripNulls;
    if (m_rowsApart)
        return PgStatement{(QStringLiteral("with _src as (") + rows + limitOffset(q.root) +
                            QStringLiteral(") select row_to_json(_src)::text from _src"))
                               .toUtf8(),
                           m_params};
    const QString body = bodyExpr(o);
    // The limit sits inside _src, so count(*) is the size of this page, while the total comes from
    // its own subquery over the unlimited rows.
    const QString sql = QStringLiteral("with _src as (") + rows + limitOffset(q.root) +
                        QStringLiteral(") select ") + total + QStringLiteral(", count(*), ") +
                        body + QStringLiteral(" from _src");
    keepPlan(o, rows);
    return PgStatement{sql.toUtf8(), m_params};
}

QString RestSqlBuilder::bodyExpr(const ReadOptions& o) {
    if (!o.csv)
        return o.stripNulls
                   ? QStringLiteral("json_strip_nulls(coalesce(json_agg(_src), '[]'))::text")
                   : QStringLiteral("coalesce(json_agg(_src), '[]')::text");
    // Fields with a comma, quote or line break are quoted, quotes doubled; NULL is empty.
    auto field = [](const QString& v) -> QString {
        // The value a,"b" comes out as "a,""b""", while plain text without those characters is
        // left unquoted.
        return QStringLiteral("case when ") + v + QStringLiteral(" is null then '' when ") + v +
               QStringLiteral(" ~ '[\",\r\n]' then '\"' || replace(") + v +
               QStringLiteral(", '\"', '\"\"') || '\"' else ") + v + QStringLiteral(" end");
    };
    // Keys and values in the row's own column order (json, not jsonb, keeps it).
    return QStringLiteral("coalesce((select string_agg(_line, E'\\n' order by _n) from ("
                          "(select 0::bigint as _n, string_agg(") +
           field(QStringLiteral("_k.key")) +
           QStringLiteral(", ',' order by _k.o) as _line from (select row_to_json(_h) as r "
                          "from _src _h limit 1) _f, lateral json_each_text(_f.r) with "
                          "ordinality _k(key, value, o)) union all (select _r.n, string_agg(") +
           field(QStringLiteral("_v.value")) +
           QStringLiteral(", ',' order by _v.o) from (select row_number() over () as n, "
                          "row_to_json(_x) as r from _src _x) _r, lateral json_each_text(_r.r) "
                          "with ordinality _v(key, value, o) group by _r.n)) _csv "
                          "where _line is not null), '')");
}

// Gives the first column of the result, the number of matching rows before limit and offset, or
// null when it is not counted here. The caller passes a row query without the page's limit.
QString RestSqlBuilder::totalExpr(const ReadOptions& o, const QString& rowsSql) {
    switch (o.count) {
    case Count::Exact:
        return QStringLiteral("(select count(*) from (") + rowsSql + QStringLiteral(") _c)");
    case Count::Estimated:
        // One row past the threshold says the planner's figure is to be used instead.
        return QStringLiteral("(select count(*) from (") + rowsSql + QStringLiteral(" limit ") +
               QString::number(kEstimatedExactRows + 1) + QStringLiteral(") _c)");
    // The planner's figure is not part of this statement. It comes from the separate plan query
    // that keepPlan stores, so the column is null here.
    case Count::Planned:
    case Count::None:
        break;
    }
    return QStringLiteral("null::bigint");
}

// Stores an explain of the same rows for the counts that may need the planner's estimate. It
// copies m_params, so it has to be called when the parameters are complete. Callers pass the rows
// without the page's limit, which would otherwise cap the estimate.
void RestSqlBuilder::keepPlan(const ReadOptions& o, const QString& rowsSql) {
    // The whole row query, so that every bound parameter is referenced.
    if (o.count == Count::Planned || o.count == Count::Estimated)
        m_plan =
            PgStatement{(QStringLiteral("explain (format json) ") + rowsSql).toUtf8(), m_params};
}

// Builds the call of a function in one of three shapes: a single value, a set of plain values, or
// rows that can be filtered, ordered and embedded like a table. The result has the columns of a
// counted read, and the output flag says whether the values are plain. The call must carry a
// function, and both pointers are used without a check.
std::optional<PgStatement> RestSqlBuilder::rpc(const RestQuery& q, const RpcCall& call,
                                               const ReadOptions& o, bool* scalar) {
    const SchemaCache::Function& f = *call.function;
    // Arguments: a typed record from the JSON object, passed by name.
    QString from;
    QStringList callArgs;
    // The three cases exclude one another: raw bytes, a whole body as the function's one argument,
    // or named arguments from a JSON object. The first two pass the argument by position. If none
    // applies, the function is called without arguments.
    if (call.bodyArg == BodyArg::Bytes) {
        // Bytes go as base64 text: a bytea parameter in text form would read backslashes.
        callArgs.append(QStringLiteral("decode(") + param(call.argsJson.toBase64()) +
                        QStringLiteral(", 'base64')"));
    } else if (call.bodyArg != BodyArg::None) {
        // The type comes from the catalogue (format_type), never from the request.
        callArgs.append(param(call.argsJson) + QStringLiteral("::") + f.args.front().type);
    } else if (!call.given.isEmpty()) {
        // Arguments that were not given are left out, so the function's defaults apply. With a and
        // b given, the call reads f("a" := _a."a", "b" := _a."b") over json_to_record($1::json) as
        // _a("a" integer, "b" text). Going through the declared arguments also keeps a variadic
        // one last, where the syntax wants it.
        QStringList defs;
        for (const auto& arg : f.args)
            if (call.given.contains(arg.name)) {
                defs.append(quoteIdent(arg.name) + QLatin1Char(' ') + recordType(arg.type));
                callArgs.append((arg.variadic ? QStringLiteral("variadic ") : QString()) +
                                quoteIdent(arg.name) + QStringLiteral(" := _a.") +
                                quoteIdent(arg.name));
            }
        from = QStringLiteral("json_to_record(") + param(call.argsJson) +
               QStringLiteral("::json) as _a(") + defs.join(QStringLiteral(", ")) +
               QStringLiteral(")");
    }
    const QString callSql = qualified(f.name) + QLatin1Char('(') +
                            callArgs.join(QStringLiteral(", ")) + QLatin1Char(')');
    *scalar = !f.returnsComposite;
    // One value makes one row, so the total is null and the count is a constant 1. A void function
    // has a null body, which differs from the JSON text of a value.
    if (!f.returnsComposite && !f.returnsSet) {
        const QString sql =
            f.returnsVoid
                ? QStringLiteral("select null::bigint, 1::bigint, null::text from (select ") +
                      callSql + (from.isEmpty() ? QString() : QStringLiteral(" from ") + from) +
                      QStringLiteral(") _r")
                : QStringLiteral("select null::bigint, 1::bigint, to_json(") + callSql +
                      QStringLiteral(")::text") +
                      (from.isEmpty() ? QString() : QStringLiteral(" from ") + from);
        return PgStatement{sql.toUtf8(), m_params};
    }
    const QString a = alias();
    // The call reads its arguments from _a, which stands before it in the same FROM, and lateral
    // makes that reference allowed. Without arguments the call stands alone.
    const QString source = (from.isEmpty() ? QString() : from + QStringLiteral(", lateral ")) +
                           callSql + QLatin1Char(' ') + a;
    if (!f.returnsComposite) {
        // In CSV the one column is named after the function. Records of no declared type
        // (setof record) need a column list in FROM, so that call stands in the select list.
        const QString column = o.csv ? quoteIdent(f.name) : QStringLiteral("v");
        const QString rows =
            f.returnType == QLatin1String("record")
                ? QString(QStringLiteral("select ") + callSql + QStringLiteral(" as ") + column +
                          (from.isEmpty() ? QString() : QStringLiteral(" from ") + from))
                : QString(QStringLiteral("select ") + a + QStringLiteral(" as ") + column +
                          QStringLiteral(" from ") + source);
        // JSON aggregates the column v itself, so the body is an array of bare values such as
        // [1,2] and not of objects. The CSV form needs whole rows of _src, with the column's name
        // as its header. From the request's query only limit and offset are applied to this shape.
        const QString sql =
            QStringLiteral("with _src as (") + rows + limitOffset(q.root) +
            QStringLiteral(") select ") + totalExpr(o, rows) + QStringLiteral(", count(*), ") +
            (o.csv ? bodyExpr(o) : QStringLiteral("coalesce(json_agg(v), '[]')::text")) +
            QStringLiteral(" from _src");
        keepPlan(o, rows);
        return PgStatement{sql.toUtf8(), m_params};
    }
    // Rows: filtered, ordered and shaped like a table; embeds follow the row type's table.
    SchemaCache::Relation pseudo;
    // A function returning rows of a known relation borrows that relation's columns and keys, so
    // embeds and computed columns work on its result. The copy is used just for building the SQL;
    // the rows come from the call.
    if (const SchemaCache::Relation* r = m_cache.relation(f.returnsRelation))
        pseudo = *r;
    else {
        // For other row types there are only the column names. Their category stays empty, which
        // makes fieldExpr convert them to JSON before it follows a path.
        pseudo.name = f.name;
        for (const QString& c : f.outputColumns) {
            SchemaCache::Column column;
            column.name = c;
            pseudo.columns.append(column);
        }
    }
    auto lv = level(a, pseudo, q.root, 0);
    if (!lv)
        return std::nullopt;
    auto w = where(a, pseudo, q.root, 0);
    if (!w)
        return std::nullopt;
    auto ord = orderBy(a, pseudo, q.root);
    if (!ord)
        return std::nullopt;
    // This is the shape of a read with the function call in place of the table. Here the body is
    // one aggregated text even when no count is asked for.
    const QString rows = QStringLiteral("select ") + lv->select + QStringLiteral(" from ") +
                         source + lv->joins + QStringLiteral(" where ") + *w + lv->groupBy + *ord;
    const QString total = totalExpr(o, QStringLiteral("select 1 from ") + source +
                                           QStringLiteral(" where ") + *w + lv->groupBy);
    const QString body = bodyExpr(o);
    const QString sql = QStringLiteral("with _src as (") + rows + limitOffset(q.root) +
                        QStringLiteral(") select ") + total + QStringLiteral(", count(*), ") +
                        body + QStringLiteral(" from _src");
    keepPlan(o, rows);
    return PgStatement{sql.toUtf8(), m_params};
}

// Checks names against the cache before any SQL is made, so an unknown one is answered with
// PGRST204. Computed columns are refused too, as they are not columns that can be written.
bool RestSqlBuilder::checkColumns(const SchemaCache::Relation& rel, const QStringList& keys) {
    for (const QString& k : keys)
        if (!rel.column(k))
            return fail(400, QStringLiteral("PGRST204"),
                        QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                            .arg(k.left(63), rel.name));
    return true;
}

// Builds the end of a write that has put its rows into _w: the number of rows, the body and the
// location, with null for a part that was not asked for. The body treats _w like the table, so _w
// must hold the columns that answerColumns names. Embeds read their tables as they stood before
// the statement.
std::optional<QString> RestSqlBuilder::projection(const RestQuery& q,
                                                  const SchemaCache::Relation& rel,
                                                  const WriteOptions& o) {
    QString body = QStringLiteral("null::text");
    if (o.representation) {
        const QString a = alias();
        auto lv = level(a, rel, q.root, 0);
        if (!lv)
            return std::nullopt;
        auto ord = orderBy(a, rel, q.root);
        if (!ord)
            return std::nullopt;
        body = QStringLiteral("(with _src as (select ") + lv->select + QStringLiteral(" from _w ") +
               a + lv->joins + lv->groupBy + *ord + QStringLiteral(") select ") +
               bodyExpr({.stripNulls = o.stripNulls, .csv = o.csv}) +
               // The JSON aggregates the rows; the CSV reads them itself.
               (o.csv ? QStringLiteral(")") : QStringLiteral(" from _src)"));
    }
    QString location = QStringLiteral("null::text");
    if (o.location && !rel.primaryKey.isEmpty()) {
        // Names and values in the key's order: [name, value, name, value, …].
        QStringList parts;
        // The names are parameters and the values are columns of one written row, so a key id of 7
        // gives ["id",7]. The ::text is needed because json_build_array takes arguments of any
        // type, which leaves a bare placeholder without one.
        for (const QString& k : rel.primaryKey)
            parts.append(param(k) + QStringLiteral("::text, _k.") + quoteIdent(k));
        location = QStringLiteral("(select json_build_array(") + parts.join(QStringLiteral(", ")) +
                   QStringLiteral(")::text from _w _k limit 1)");
    }
    return QStringLiteral(" select (select count(*) from _w), ") + body + QStringLiteral(", ") +
           location;
}

// Lists the columns RETURNING has to give so that projection can build its answer from _w. No
// value means the whole row, and an empty list means that nothing but the number of rows is read.
// The write methods call projection first, so names that don't exist have been reported before
// this runs.
std::optional<QStringList> RestSqlBuilder::answerColumns(const RestQuery& q,
                                                         const SchemaCache::Relation& rel,
                                                         const WriteOptions& o) {
    // RETURNING needs the select privilege on every column it names: naming only what the
    // answer reads lets a writer who may read some columns have those back.
    QStringList columns;
    auto add = [&columns](const QString& c) {
        if (!columns.contains(c))
            columns.append(c);
    };
    // False when the field is a computed column, which takes the whole row.
    auto field = [&](const RestQuery::Field& f) {
        if (rel.column(f.column)) {
            add(f.column);
            return true;
        }
        return !cacheOf(rel).computedColumn(rel.name, f.column);
    };
    // The location is made from the primary key, so its columns are needed even if the select
    // leaves them out.
    if (o.location)
        for (const QString& k : rel.primaryKey)
            add(k);
    if (!o.representation)
        return columns;
    for (const auto& item : q.root.select) {
        switch (item.kind) {
        case Kind::Star:
            return std::nullopt;
        case Kind::CountAll:
            break;
        case Kind::Field:
            if (!field(item.field))
                return std::nullopt;
            break;
        case Kind::Embed: {
            // An embed reads its rows by the parent's side of the link, which is the second half
            // of each pair, so those columns must be in _w although they are not shown. A function
            // as the link takes the whole row.
            auto j = resolve(rel, item);
            if (!j || j->computed)
                return std::nullopt;
            if (j->junction)
                for (const auto& pair : j->junctionParent)
                    add(pair.second);
            else
                for (const auto& pair : j->pairs)
                    add(pair.second);
            break;
        }
        }
    }
    // A related order names an embed of the select, whose key columns are already in.
    for (const auto& t : q.root.order)
        if (t.embed.isEmpty() && !field(t.field))
            return std::nullopt;
    return columns;
}

// Adds a column with the number of rows that a merge inserted: those written less those whose
// conflict key the table already held. With three rows written and two keys present before, it is
// 1. The conflict columns have to be in _w for this, and both lists follow the same order, as they
// are compared by position.
QString RestSqlBuilder::insertedCount(const SchemaCache::Relation& rel,
                                      const QStringList& conflict) const {
    QStringList held;
    QStringList written;
    for (const QString& c : conflict) {
        held.append(QStringLiteral("_e.") + quoteIdent(c));
        written.append(quoteIdent(c));
    }
    return QStringLiteral(", (select count(*) from _w) - (select count(*) from ") + table(rel) +
           QStringLiteral(" _e where (") + held.join(QStringLiteral(", ")) +
           QStringLiteral(") in (select ") + written.join(QStringLiteral(", ")) +
           QStringLiteral(" from _w))");
}

// Builds an insert of one or more rows from a JSON body. The keys are the columns to write, and
// keySets holds the distinct sets of keys the rows carry. Without an answer to build, the result
// is a plain insert; otherwise the written rows become _w and projection reads them.
std::optional<PgStatement>
RestSqlBuilder::insert(const RestQuery& q, const SchemaCache::Relation& rel, const QByteArray& body,
                       bool bodyIsArray, const QStringList& keys, const QList<QStringList>& keySets,
                       const WriteOptions& given) {
    if (!checkColumns(rel, keys))
        return std::nullopt;
    // A copy, because the resolution may have to be dropped below, and the later steps must all
    // see that.
    WriteOptions o = given;
    QStringList conflict = q.onConflict;
    if (o.resolution != Resolution::None) {
        if (conflict.isEmpty())
            conflict = rel.primaryKey;
        // Without a key to meet, a resolution has nothing to resolve: a plain insert.
        if (conflict.isEmpty())
            o.resolution = Resolution::None;
        else if (!checkColumns(rel, conflict))
            return std::nullopt;
    }
    // A single object is wrapped in brackets, so the rest deals with arrays alone. The body is
    // bound once, and its placeholder is repeated for each set of keys.
    const QString rows = param(bodyIsArray ? body : QByteArray('[' + body + ']'));
    // Without a representation the row need not pass the select policies of RETURNING, so a
    // caller may insert what it cannot read (reports, messages to others).
    const bool bare = !o.representation && !o.location && !(o.missingDefault && keySets.size() > 1);
    // A merge that returns its rows tells how many were inserted, so an upsert that only
    // updated answers 200: the rows returned less those whose conflict key the table held
    // before the statement (the statement's own reads see the table, or the view, as it was).
    const bool tracked = !bare && o.resolution == Resolution::Merge;
    std::optional<QString> proj;
    std::optional<QStringList> returned;
    if (!bare) {
        proj = projection(q, rel, o);
        if (!proj)
            return std::nullopt;
        returned = answerColumns(q, rel, o);
        // The count of inserted rows compares the conflict columns in _w, so they are added when
        // the answer itself would not have named them. If the whole row is returned they are there
        // anyway.
        if (tracked && returned)
            for (const QString& c : conflict)
                if (!returned->contains(c))
                    returned->append(c);
    }
    // Writes one insert for the given columns from the given rows. It is called once for a plain
    // insert and once per set of keys otherwise, and captures the shared settings, so each of
    // those inserts resolves conflicts and returns columns in the same way.
    auto statement = [&](const QStringList& cols, const QString& source) -> QString {
        QStringList quoted;
        QStringList values;
        // Names and values are filled together, as an insert matches them by position. A
        // represented column takes its value from the JSON body, and the others take the column
        // already read by populated.
        for (const QString& c : cols) {
            quoted.append(quoteIdent(c));
            const SchemaCache::Column* column = rel.column(c);
            values.append(column && !column->writeFn.isEmpty()
                              ? writeValue(*column, QStringLiteral("_s.\"_rep_body\""), param(c))
                              : quoteIdent(c));
        }
        QString s = QStringLiteral("insert into ") + table(rel) + QStringLiteral(" as t_ins");
        // Without columns the list in parentheses is left out, since an empty one is a syntax
        // error. The select then has no items either, and each row is inserted with defaults
        // alone.
        if (!cols.isEmpty())
            s += QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
        s += QStringLiteral(" select ") + values.join(QStringLiteral(", ")) +
             QStringLiteral(" from ") + source;
        if (o.resolution != Resolution::None) {
            QStringList target;
            for (const QString& c : conflict)
                target.append(quoteIdent(c));
            QStringList sets;
            // The conflict columns are equal on both sides by definition, so only the other
            // written ones are set. Columns that the request does not carry keep their values in
            // the existing row.
            for (const QString& c : cols)
                if (!conflict.contains(c))
                    sets.append(quoteIdent(c) + QStringLiteral(" = excluded.") + quoteIdent(c));
            s += QStringLiteral(" on conflict (") + target.join(QStringLiteral(", ")) +
                 QLatin1Char(')');
            // Merging rows that carry only the conflict columns still returns the rows that
            // were there: a no-op update touches them.
            if (o.resolution == Resolution::Merge && sets.isEmpty())
                sets.append(quoteIdent(conflict.front()) + QStringLiteral(" = excluded.") +
                            quoteIdent(conflict.front()));
            // Rows skipped by "do nothing" are not returned, so they are missing from _w and from
            // its count. That is why a merge needs a real update, even one without effect.
            if (o.resolution == Resolution::Ignore)
                s += QStringLiteral(" do nothing");
            else
                s += QStringLiteral(" do update set ") + sets.join(QStringLiteral(", "));
        }
        return bare ? s
                    : QString(s + QStringLiteral(" returning ") +
                              returningList(QStringLiteral("t_ins"), returned));
    };
    // The written rows as _w.
    auto written = [](const QString& rowsSql) {
        return QString(QStringLiteral("_w as (") + rowsSql + QLatin1Char(')'));
    };
    QString ctes;
    if (o.missingDefault && keySets.size() > 1) {
        // Each distinct set of keys is one insert, so absent keys take the column default.
        // Keys outside `columns` are ignored when a row's set is matched.
        const QString keyList = param(arrayLiteral(keys));
        // For the body [{"a":1},{"a":2,"b":3}] there are two inserts: _w0 writes a for the first
        // row and _w1 writes a and b for the second. The first row's b then takes the column's
        // default, where a single insert would have stored null.
        QStringList parts;
        for (qsizetype i = 0; i < keySets.size(); ++i) {
            // The set is sorted here and the row's keys are sorted in the query, because arrays
            // are equal only in the same order. This makes the order in which a row lists its keys
            // irrelevant.
            QStringList sorted = keySets.at(i);
            sorted.sort();
            const QString source = populated(
                rel,
                QStringLiteral(
                    "(select coalesce(json_agg(e order by o), '[]') from json_array_elements(") +
                    rows +
                    QStringLiteral("::json) with ordinality x(e, o) where array(select k from "
                                   "json_object_keys(e) k where k = any(") +
                    keyList + QStringLiteral("::text[]) order by k collate \"C\") = ") +
                    param(arrayLiteral(sorted)) + QStringLiteral("::text[])"));
            const QString name = QStringLiteral("_w") + QString::number(i);
            // The columns follow the order of the request's keys and not the sorted set. Keys that
            // are not to be written drop out here.
            QStringList cols;
            for (const QString& k : keys)
                if (sorted.contains(k))
                    cols.append(k);
            ctes +=
                name + QStringLiteral(" as (") + statement(cols, source) + QStringLiteral("), ");
            // The parts can be joined by union all because each insert returns the same list of
            // columns. The rows in _w are then grouped by their set of keys.
            parts.append(QStringLiteral("select * from ") + name);
        }
        ctes += written(parts.join(QStringLiteral(" union all ")));
    } else {
        const QString source = populated(rel, rows + QStringLiteral("::json"));
        // One key set: with missing=default only the keys the rows carry are written, so
        // columns named in `columns` but absent from every row take their default.
        QStringList cols = keys;
        if (o.missingDefault && keySets.size() == 1) {
            cols.clear();
            for (const QString& k : keys)
                if (keySets.front().contains(k))
                    cols.append(k);
        }
        // The plain insert gives no result row of its own; the number of rows comes from the
        // command's completion and not from a column.
        if (bare)
            return PgStatement{statement(cols, source).toUtf8(), m_params};
        ctes = written(statement(cols, source));
    }
    // The inserted count, if there is one, is a further column after the location, so the
    // positions of the earlier columns stay the same for other writes.
    const QString sql = QStringLiteral("with ") + ctes + *proj +
                        (tracked ? insertedCount(rel, conflict) : QString());
    return PgStatement{sql.toUtf8(), m_params};
}

// Builds an update of the rows that match the filters, with values from one JSON object. That
// object is read as a single row _b of the table's type and joined without a condition, so its
// values go to each matching row. Names in defaults are reset to the column's default.
std::optional<PgStatement> RestSqlBuilder::update(const RestQuery& q,
                                                  const SchemaCache::Relation& rel,
                                                  const QByteArray& body, const QStringList& keys,
                                                  const QStringList& defaults,
                                                  const WriteOptions& o) {
    if (!checkColumns(rel, keys))
        return std::nullopt;
    const QString a = alias();
    auto w = where(a, rel, q.root, 0);
    if (!w)
        return std::nullopt;
    // Must use the same row alias as the update, since the condition it returns compares that
    // row's key with the selected ones.
    auto limited = limitedRows(a, rel, q);
    if (!limited)
        return std::nullopt;
    // Bound after the filters, so its number depends on how many values they have. The placeholder
    // may occur several times: once for the record and again for each represented column.
    const QString b = param(body);
    QStringList sets;
    // A default comes first, whatever the body says for that column. A represented column reads
    // its own key from the body, and the others take the typed value from _b.
    for (const QString& k : keys) {
        const SchemaCache::Column* column = rel.column(k);
        sets.append(quoteIdent(k) + QStringLiteral(" = ") +
                    (defaults.contains(k) ? QStringLiteral("default")
                     : column && !column->writeFn.isEmpty()
                         ? writeValue(*column, b + QStringLiteral("::json"), param(k))
                         : QStringLiteral("_b.") + quoteIdent(k)));
    }
    // Represented values are left to their casts: the base type's input would refuse them.
    const QString record = writesRepresentation(rel)
                               ? QString(QStringLiteral("(") + b + QStringLiteral("::jsonb - ") +
                                         repKeys(rel) + QStringLiteral(")::json"))
                               : QString(b + QStringLiteral("::json"));
    QString dml = QStringLiteral("update ") + table(rel) + QLatin1Char(' ') + a +
                  QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                  QStringLiteral(" from json_populate_record(null::") + table(rel) +
                  QStringLiteral(", ") + record + QStringLiteral(") _b where ") + *w + *limited;
    // Without an answer to build, the statement has no RETURNING, so it needs no select privilege
    // for returned columns.
    if (!o.representation && !o.location)
        return PgStatement{dml.toUtf8(), m_params};
    auto proj = projection(q, rel, o);
    if (!proj)
        return std::nullopt;
    // RETURNING on the table's alias gives the row after the update. The names must be qualified,
    // as _b has the same columns.
    dml += QStringLiteral(" returning ") + returningList(a, answerColumns(q, rel, o));
    const QString sql = QStringLiteral("with _w as (") + dml + QLatin1Char(')') + *proj;
    return PgStatement{sql.toUtf8(), m_params};
}

// Builds a delete in the same way as an update, without a body. The rows returned are the deleted
// ones as they were, so a representation can still show them.
std::optional<PgStatement> RestSqlBuilder::remove(const RestQuery& q,
                                                  const SchemaCache::Relation& rel,
                                                  const WriteOptions& o) {
    const QString a = alias();
    auto w = where(a, rel, q.root, 0);
    if (!w)
        return std::nullopt;
    auto limited = limitedRows(a, rel, q);
    if (!limited)
        return std::nullopt;
    const QString dml = QStringLiteral("delete from ") + table(rel) + QLatin1Char(' ') + a +
                        QStringLiteral(" where ") + *w + *limited;
    // As in the other writes, the wrapping in _w is there for the answer only and is skipped when
    // neither a representation nor a location is wanted.
    if (!o.representation && !o.location)
        return PgStatement{dml.toUtf8(), m_params};
    auto proj = projection(q, rel, o);
    if (!proj)
        return std::nullopt;
    const QString sql = QStringLiteral("with _w as (") + dml + QStringLiteral(" returning ") +
                        returningList(a, answerColumns(q, rel, o)) + QLatin1Char(')') + *proj;
    return PgStatement{sql.toUtf8(), m_params};
}

} // namespace halvio::backend
