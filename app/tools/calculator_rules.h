#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// What the calculator's keys do: the expression built by the keys, the last result (or the error
// word) and the evaluation in double precision with pi as the only name.
class CalculatorRules {
public:
    static const QStringList& keys();
    static bool isOperatorKey(const QString& key);
    static QString errorWord();

    QString expression() const { return m_expression; }
    QString result() const { return m_result; }

    // One key press; the caption is one of `keys()`.
    void press(const QString& key);
    // The value of an expression typed with the keys; none for an error.
    static std::optional<double> evaluateExpression(const QString& expression);
    // A result's text: the shortest text, or 12 significant digits when that is long.
    static QString formatResult(double value);

private:
    void evaluate();

    QString m_expression;
    QString m_result = QStringLiteral("0");
};

} // namespace halvio
