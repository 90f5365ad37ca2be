#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvio::backend {

// A postgres_changes subscription filter: one or more conditions `column=[not.]op.value`
// joined by ',' (all must hold). Operators: eq, neq, lt, lte, gt, gte, in (`in.(a,b)`) and
// is (null, true, false, unknown). The filter is evaluated by PostgreSQL on the row itself,
// so values compare with the column's own type.
class RealtimeFilter {
public:
    struct Condition {
        QString column;
        QString op;
        bool negated = false;
        QStringList values; // one value, or the list of `in`
    };

    // An empty or blank text is the filter that matches every row.
    static std::optional<RealtimeFilter> parse(const QString& text, QString* error = nullptr);

    bool isEmpty() const { return m_conditions.isEmpty(); }
    const QList<Condition>& conditions() const { return m_conditions; }

    // How a value appended to the parameters is written in the SQL, from its number (from 1)
    // and the column it is compared with (`list`: an `in` list, an array of the column's type).
    using Placeholder = std::function<QString(qsizetype number, const QString& column, bool list)>;

    // SQL boolean expression over `alias`'s columns; values become parameters appended to
    // `params` (numbered after those already there), written as `$n` unless `placeholder`
    // says otherwise. nullopt when a column is not in `columns`.
    std::optional<QString> toSql(const QString& alias, const QSet<QString>& columns,
                                 QStringList& params, const Placeholder& placeholder = {}) const;

private:
    QList<Condition> m_conditions;
};

} // namespace halvio::backend
