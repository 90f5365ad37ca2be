/*
 * Builds an expression string from key captions, evaluates it on request and keeps the last result
 * as text. press() appends most captions unchanged, so the expression stays in its display form,
 * and evaluateExpression() swaps the display signs only when it parses. A successful evaluation
 * puts the formatted result back as the expression, so the next keys continue from it.
 */
#include "app/tools/calculator_rules.h"

#include "app/tools/double_text.h"
#include "platform/tools/expression_system.h"

#include <numbers>

using namespace Qt::StringLiterals;

namespace halvio {

const QStringList& CalculatorRules::keys() {
    static const QStringList list{
        u"C"_s,      u"("_s, u")"_s,      u"\u232B"_s, //
        u"7"_s,      u"8"_s, u"9"_s,      u"\u00F7"_s, //
        u"4"_s,      u"5"_s, u"6"_s,      u"\u00D7"_s, //
        u"1"_s,      u"2"_s, u"3"_s,      u"-"_s,      //
        u"\u00B1"_s, u"0"_s, u"."_s,      u"+"_s,      //
        u"%"_s,      u"^"_s, u"\u03C0"_s, u"="_s,
    };
    return list;
}

bool CalculatorRules::isOperatorKey(const QString& key) {
    static const QStringList ops{u"+"_s, u"-"_s, u"\u00D7"_s, u"\u00F7"_s, u"="_s, u"^"_s};
    return ops.contains(key);
}

QString CalculatorRules::errorWord() {
    return u"خطأ"_s;
}

std::optional<double> CalculatorRules::evaluateExpression(const QString& expression) {
    QString text = expression;
    text.replace(u"\u00D7"_s, u"*"_s).replace(u"\u00F7"_s, u"/"_s).replace(u"\u03C0"_s, u"pi"_s);
    const auto arithmetic = ExpressionSystem::instance().createParser();
    // A text the parser refuses gives no value, which evaluate() turns into the error word.
    if (!arithmetic->defineConstant(u"pi"_s, std::numbers::pi) || !arithmetic->setExpression(text))
        return std::nullopt;
    return arithmetic->evaluate();
}

QString CalculatorRules::formatResult(double value) {
    const QString plain = DoubleText::shortest(value);
    // 0.1 + 0.2 has the shortest text 0.30000000000000004, 19 characters, so it is redone with 12
    // digits as 0.300000000000.
    if (plain.contains(u'.') && plain.size() > 12)
        return DoubleText::precision(value, 12);
    return plain;
}

void CalculatorRules::evaluate() {
    if (m_expression.isEmpty())
        return;
    const std::optional<double> value = evaluateExpression(m_expression);
    if (!value) {
        // The expression is left alone on an error, so the keys can still edit it.
        m_result = errorWord();
        return;
    }
    m_result = formatResult(*value);
    m_expression = m_result;
}

void CalculatorRules::press(const QString& key) {
    if (key == u"C"_s) {
        m_expression.clear();
        m_result = u"0"_s;
    } else if (key == u"\u232B"_s) {
        if (!m_expression.isEmpty())
            m_expression.chop(1);
    } else if (key == u"="_s) {
        evaluate();
    } else if (key == u"\u00B1"_s) {
        double v = 0;
        if (DoubleText::readsAsNumber(m_result, &v)) {
            m_result = DoubleText::shortest(-v);
            m_expression = m_result;
        } else if (m_expression.startsWith(u'-')) {
            m_expression.remove(0, 1);
        } else {
            m_expression.prepend(u'-');
        }
    } else if (key == u"%"_s) {
        // The pending expression is evaluated first: 50 becomes 50.0, then 0.5. With an empty
        // expression the last result is divided, and the error word is left standing.
        evaluate();
        double v = 0;
        if (DoubleText::readsAsNumber(m_result, &v)) {
            m_result = DoubleText::shortest(v / 100);
            m_expression = m_result;
        }
    } else {
        m_expression += key;
    }
}

} // namespace halvio
