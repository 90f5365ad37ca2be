#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace halvio::backend {

class PgConnection;

// What the REST interface may touch, read from the catalogue: relations, columns, keys and
// functions of one exposed schema. Identifiers from requests are checked against it before they
// are quoted into SQL. Immutable once loaded; reloaded as a whole after DDL.
class SchemaCache {
public:
    struct Column {
        QString name;
        QString type;     // format_type(), e.g. "timestamp with time zone", "text[]"
        QString category; // pg_type.typcategory: S string, N numeric, A array, U user (json)…
        QString baseType; // a domain's base type (format_type, no modifier), else the type's
        bool notNull = false;
        bool hasDefault = false;
        bool generated = false;
        // Domain representations: the quoted functions of the casts the column's domain has
        // to json (reading), from json (writing) and from text (filter values); empty if none.
        QString readFn;
        QString writeFn;
        QString filterFn;
        bool hasRepresentation() const {
            return !readFn.isEmpty() || !writeFn.isEmpty() || !filterFn.isEmpty();
        }
    };
    struct Relation {
        QString schema;
        QString name;
        char kind = 'r'; // r table, p partitioned, v view, m materialized view, f foreign
        QList<Column> columns;
        QStringList primaryKey;
        QList<QStringList> uniqueKeys; // including the primary key
        const Column* column(const QString& name) const;
        bool isView() const { return kind == 'v' || kind == 'm'; }
        // What a view (by its own rules or its INSTEAD OF triggers) or a foreign table takes.
        bool insertable = true;
        bool updatable = true;
        bool deletable = true;
    };
    // A foreign key from `table`(`columns`) to `refTable`(`refColumns`). Keys of views are
    // inferred from the tables they select from.
    // Either end may lie in another schema (`tableSchema`, `refSchema`).
    struct ForeignKey {
        QString name;
        QString table;
        QStringList columns;
        QString refTable;
        QStringList refColumns;
        QString tableSchema;
        QString refSchema;
    };
    struct Argument {
        QString name;
        QString type;
        bool hasDefault = false;
        bool variadic = false;
    };
    struct Function {
        QString name;
        QList<Argument> args; // input arguments in order
        QString returnType;   // format_type() of the result
        bool returnsSet = false;
        bool atMostOneRow = false; // a set declared ROWS 1
        bool returnsVoid = false;
        bool returnsComposite = false; // a row type or RETURNS TABLE
        QString returnsRelation;       // the public table/view whose row type it returns
        QStringList outputColumns;     // columns of a composite result
        char volatility = 'v';
        // A column computed from a row: the relation whose row type is the one argument.
        QString rowArgRelation;
    };

    // Loads schema `schema` (the first form: `public`).
    static std::shared_ptr<const SchemaCache> load(PgConnection& admin, QString* error);
    static std::shared_ptr<const SchemaCache> load(PgConnection& admin, const QString& schema,
                                                   QString* error);
    const QString& schema() const { return m_schema; }

    const Relation* relation(const QString& name) const;
    // Names of every relation and function, for hints on names that are not there.
    QStringList relationNames() const { return m_relations.keys(); }
    QStringList functionNames() const { return m_functions.keys(); }
    QList<const Function*> functions(const QString& name) const;
    // The function computing column `name` of `relation` from its row, if there is one.
    const Function* computedColumn(const QString& relation, const QString& name) const;
    const QList<ForeignKey>& foreignKeys() const { return m_foreignKeys; }
    // Positions in foreignKeys(), in its order, of the keys from `table` of `schema` and of
    // those pointing at it: an embed looks at the keys of its two ends only.
    const QList<int>& foreignKeysFrom(const QString& schema, const QString& table) const;
    const QList<int>& foreignKeysTo(const QString& schema, const QString& table) const;
    // Whether `columns` of `table` are covered by its primary key or a unique key.
    bool isUnique(const QString& table, const QStringList& columns) const;

    // The schemas requests may name in Accept-Profile/Content-Profile; the first is the
    // default. Set once at start (--db-schemas).
    static void setExposedSchemas(const QStringList& schemas);
    static QStringList exposedSchemas();
    // The process-wide current cache of a schema (shared by all worker threads); without a
    // name, the default schema's.
    static std::shared_ptr<const SchemaCache> current();
    static std::shared_ptr<const SchemaCache> current(const QString& schema);
    static void setCurrent(std::shared_ptr<const SchemaCache> cache);
    // Loads and installs every exposed schema; false (with `error`) if one fails.
    static bool loadExposed(PgConnection& admin, QString* error);
    // Reloads from `admin` unless the cache was loaded less than `minAgeMs` ago; true when a
    // new cache was installed. Used on a cache miss, so a table created a moment ago is found.
    static bool reloadIfOlder(PgConnection& admin, qint64 minAgeMs);

private:
    // Keys and foreign keys of this schema's views, from the columns of tables they show.
    void loadViewKeys(PgConnection& admin);
    void indexForeignKeys();

    QString m_schema;
    QHash<QString, Relation> m_relations;
    QHash<QString, QList<Function>> m_functions;
    QList<ForeignKey> m_foreignKeys;
    QHash<QString, QList<int>> m_keysFrom; // "schema\x1ftable" → positions in m_foreignKeys
    QHash<QString, QList<int>> m_keysTo;
    qint64 m_loadedAt = 0;
};

} // namespace halvio::backend
