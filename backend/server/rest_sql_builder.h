#pragma once

#include "backend/server/pg_connection.h"
#include "backend/server/rest_query.h"
#include "backend/server/schema_cache.h"

#include <QJsonValue>

#include <optional>

namespace halvio::backend {

// Turns a parsed RestQuery into one SQL statement that PostgreSQL answers with the response
// JSON. Every identifier is checked against the SchemaCache and quoted; every value is a
// bound parameter.
class RestSqlBuilder {
public:
    struct Error {
        int status = 400;
        QString code;
        QString message;
        QJsonValue details = QJsonValue::Null;
        QJsonValue hint = QJsonValue::Null;
    };
    // What a read produces: columns (total or null, page rows, body text).
    // exact: count(*); planned: the planner's row estimate (plan() holds the EXPLAIN to run
    // first); estimated: exact up to kEstimatedExactRows unless the planner guesses more, past
    // that the planner's figure.
    enum class Count { None, Exact, Planned, Estimated };
    struct ReadOptions {
        Count count = Count::None;
        bool stripNulls = false;
        bool csv = false; // the body as CSV text: a header line, then one line per row
    };
    static constexpr qint64 kEstimatedExactRows = 1000;
    enum class Resolution { None, Merge, Ignore };
    struct WriteOptions {
        bool representation = false;
        bool count = false;
        bool stripNulls = false;
        bool csv = false; // the representation as CSV text
        bool location = false;
        bool missingDefault = false;
        Resolution resolution = Resolution::None;
    };
    // How the request body reaches a function that takes it whole as its one argument.
    enum class BodyArg { None, Json, Text, Bytes };
    // A function call as the FROM of a read.
    struct RpcCall {
        const SchemaCache::Function* function = nullptr;
        QByteArray argsJson; // JSON object of the named arguments given, or the body itself
        QStringList given;   // the argument names given
        BodyArg bodyArg = BodyArg::None;
    };

    explicit RestSqlBuilder(const SchemaCache& cache);

    // SELECT: result columns total (null unless counted), page count, body.
    std::optional<PgStatement> read(const RestQuery& q, const SchemaCache::Relation& rel,
                                    const ReadOptions& o);
    // RPC returning rows: like read(), FROM the function; for scalar results a single column.
    std::optional<PgStatement> rpc(const RestQuery& q, const RpcCall& call, const ReadOptions& o,
                                   bool* scalar);
    // INSERT/UPSERT of `body` (object or array text); `keys` are the columns to write,
    // `keySets` the distinct key sets of the rows (for missing=default).
    std::optional<PgStatement> insert(const RestQuery& q, const SchemaCache::Relation& rel,
                                      const QByteArray& body, bool bodyIsArray,
                                      const QStringList& keys, const QList<QStringList>& keySets,
                                      const WriteOptions& o);
    // UPDATE of `keys` from the `body` object; `defaults` (of `keys`) are set to DEFAULT.
    std::optional<PgStatement> update(const RestQuery& q, const SchemaCache::Relation& rel,
                                      const QByteArray& body, const QStringList& keys,
                                      const QStringList& defaults, const WriteOptions& o);
    std::optional<PgStatement> remove(const RestQuery& q, const SchemaCache::Relation& rel,
                                      const WriteOptions& o);

    const std::optional<Error>& error() const { return m_error; }
    // For planned and estimated counts: EXPLAIN of the last read's rows without its page.
    const std::optional<PgStatement>& plan() const { return m_plan; }
    // The last read answers one row per row, each its JSON object (see rowsBody), rather than
    // one row of total, count and body.
    bool rowsApart() const { return m_rowsApart; }

    static QString quoteIdent(const QString& name);

private:
    // "schema"."name" in the cache's schema.
    QString qualified(const QString& name) const;
    // The relation in its own schema.
    QString table(const SchemaCache::Relation& rel) const;
    QString schemaOf(const SchemaCache::Relation& rel) const;
    // The cache of an exposed schema (the request's own, or one an embed reaches into);
    // nullptr for a schema that is not exposed.
    const SchemaCache* cacheFor(const QString& schema) const;
    const SchemaCache& cacheOf(const SchemaCache::Relation& rel) const;
    // Domain representations: a filter value through the column's cast from text, and the
    // body's value of a column through its cast from json.
    QString filterValue(const SchemaCache::Column* column, const QString& valueSql,
                        bool list) const;
    static QString writeValue(const SchemaCache::Column& column, const QString& bodySql,
                              const QString& keySql);
    // json_populate_recordset of `rowsSql`; when columns have a representation for writing,
    // their keys are left out of it and kept, per row, as "_rep_body".
    QString populated(const SchemaCache::Relation& rel, const QString& rowsSql);
    bool writesRepresentation(const SchemaCache::Relation& rel) const;
    QString repKeys(const SchemaCache::Relation& rel);
    struct Join {
        const SchemaCache::Relation* child = nullptr;
        QList<QPair<QString, QString>> pairs; // child column, parent column
        bool toOne = false;
        // Many-to-many: rows of `junction` link child and parent; `pairs` is then unused.
        const SchemaCache::Relation* junction = nullptr;
        QList<QPair<QString, QString>> junctionChild;  // junction column, child column
        QList<QPair<QString, QString>> junctionParent; // junction column, parent column
        // A computed relationship: `computed(parent row)` gives the child rows.
        const SchemaCache::Function* computed = nullptr;
    };
    struct Level {
        QString select;
        QString joins;
        QString groupBy;
    };

    QString param(const QString& value);
    QString param(const QByteArray& value);
    QString alias();
    bool fail(int status, const QString& code, const QString& message,
              const QJsonValue& details = QJsonValue::Null,
              const QJsonValue& hint = QJsonValue::Null);
    bool failed() const { return m_error.has_value(); }

    std::optional<QString> fieldExpr(const QString& a, const SchemaCache::Relation& rel,
                                     const RestQuery::Field& f);
    std::optional<QString> castType(const QString& t);
    bool isVectorFunction(const SchemaCache::Relation& rel, const QString& name) const;
    std::optional<Join> resolve(const SchemaCache::Relation& parent,
                                const RestQuery::SelectItem& item);
    // The FROM item of a join's child rows (the table, or a computed relationship's call).
    QString source(const Join& j, const QString& parentAlias) const;
    QString joinCondition(const Join& j, const QString& childAlias,
                          const QString& parentAlias) const;
    std::optional<Level> level(const QString& a, const SchemaCache::Relation& rel,
                               const RestQuery::Node& node, int depth);
    std::optional<QString> where(const QString& a, const SchemaCache::Relation& rel,
                                 const RestQuery::Node& node, int depth);
    // `node`: the level the condition filters, whose embeds `emb.is.null` may name.
    std::optional<QString> condition(const QString& a, const SchemaCache::Relation& rel,
                                     const RestQuery::Condition& c, int depth,
                                     const RestQuery::Node* node = nullptr);
    // Whether an embed of `node` has a row (after its own filters) for the row `a`.
    std::optional<QString> embedExists(const QString& a, const SchemaCache::Relation& rel,
                                       const RestQuery::SelectItem& item, int depth);
    std::optional<QString> orderBy(const QString& a, const SchemaCache::Relation& rel,
                                   const RestQuery::Node& node);
    QString limitOffset(const RestQuery::Node& node);
    // " and (...)": a write's limit/offset as the rows it may touch, first in its order.
    std::optional<QString> limitedRows(const QString& a, const SchemaCache::Relation& rel,
                                       const RestQuery& q);
    QString totalExpr(const ReadOptions& o, const QString& rowsSql);
    // The page's body from the rows of _src, as JSON or CSV.
    static QString bodyExpr(const ReadOptions& o);
    void keepPlan(const ReadOptions& o, const QString& rowsSql);
    std::optional<QString> embedSubquery(const QString& parentAlias,
                                         const SchemaCache::Relation& parent,
                                         const RestQuery::SelectItem& item, int depth);
    std::optional<QString> projection(const RestQuery& q, const SchemaCache::Relation& rel,
                                      const WriteOptions& o);
    // The columns of the written rows that the answer reads (nullopt: the whole row). Call
    // after projection(), which reports what the select names wrongly.
    std::optional<QStringList> answerColumns(const RestQuery& q, const SchemaCache::Relation& rel,
                                             const WriteOptions& o);
    bool checkColumns(const SchemaCache::Relation& rel, const QStringList& keys);
    // The last column of a tracked merge: how many of the rows in _w it inserted.
    QString insertedCount(const SchemaCache::Relation& rel, const QStringList& conflict) const;

    const SchemaCache& m_cache;
    // Caches of the other schemas embeds reached, held for the builder's life.
    mutable QHash<QString, std::shared_ptr<const SchemaCache>> m_others;
    PgParams m_params;
    int m_alias = 0;
    std::optional<Error> m_error;
    std::optional<PgStatement> m_plan;
    bool m_rowsApart = false;
};

} // namespace halvio::backend
