#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvio::backend {

// The parsed form of a REST request's query string (select, filters, logic trees, order,
// limit/offset at the top level and on embedded resources). Pure syntax: names are checked
// against the catalogue later, when the SQL is built.
struct RestQuery {
    struct JsonStep {
        QString key;
        bool asText = false; // ->> instead of ->
    };
    struct Field {
        QString column;
        QList<JsonStep> path;
        // The key a select item is answered under: the last key of its path, past any array
        // indexes ("data->a->0" is "a", "data->>0" is "data").
        QString outputName() const;
    };
    struct Node;
    struct SelectItem {
        enum class Kind { Star, Field, Embed, CountAll };
        Kind kind = Kind::Field;
        QString alias;
        Field field;
        QString cast;
        QString aggregate; // count, sum, avg, min, max
        QString aggregateCast;
        // Embed
        QString relation;
        QStringList hints; // foreign key or column names
        bool inner = false;
        bool spread = false;
        std::shared_ptr<Node> node;
        QString name() const { return alias.isEmpty() ? relation : alias; }
    };
    struct Condition {
        enum class Kind { Leaf, And, Or };
        Kind kind = Kind::Leaf;
        bool negated = false;
        Field field;
        QString op;
        QString modifier; // any/all, or a text search configuration
        QString value;
        QList<Condition> children;
    };
    struct OrderTerm {
        Field field;
        QString embed; // order by a to-one embed's column: embed(field)
        bool descending = false;
        int nulls = 0; // 0 default, 1 first, 2 last
    };
    struct Existence {
        QString embed; // name of a child embed
        bool isNull = false;
    };
    struct Node {
        QList<SelectItem> select;
        QList<Condition> filters; // ANDed
        QList<Existence> existence;
        QList<OrderTerm> order;
        std::optional<qint64> limit;
        std::optional<qint64> offset;
        bool selectGiven = false;
    };

    Node root;
    QStringList onConflict;
    // Set by parse() when the refusal has a code of its own (else PGRST100), with a hint.
    QString errorCode;
    QString errorHint;
    // For PGRST100: which parameter failed and where, as the reference words it
    // ("failed to parse filter (0)" (line 1, column 1)); the error text is then the details.
    QString errorMessage;
    std::optional<QStringList> columns;

    // Parses the parameters; `skip` are names used for something else (rpc arguments).
    // On failure returns false with a message for a PGRST100 answer.
    bool parse(const QList<QPair<QString, QString>>& params, const QStringList& skip,
               QString* error);

    // On failure `at` (when given) is where in the text the parse stopped.
    static bool parseSelect(const QString& text, QList<SelectItem>* out, QString* error,
                            qsizetype* at = nullptr);
    static bool parseLogic(const QString& text, bool negated, Condition::Kind kind, Condition* out,
                           QString* error, qsizetype* at = nullptr);
    static bool parseFilter(const QString& column, const QString& value, Condition* out,
                            QString* error, qsizetype* at = nullptr);
    static bool parseOrder(const QString& text, QList<OrderTerm>* out, QString* error,
                           qsizetype* at = nullptr);
    static bool parseField(const QString& text, Field* out);
    // Elements of an `in.(…)` list (quotes removed, \" and \\ unescaped).
    static bool parseList(const QString& text, QStringList* out);

    // Sets the reference's message for a parameter that failed at `at`; returns false.
    bool failedToParse(const QString& what, const QString& value, qsizetype at);

    // Walks `path` ("a.b") through the embeds of `root`; nullptr if there is no such embed
    // (`missing`: the step that names none).
    Node* embed(const QString& path, QString* missing = nullptr);

    static constexpr int kMaxDepth = 16;
};

} // namespace halvio::backend
