#include "app/tools/arithmetic_parser.h"

#include <cmath>

namespace halvio {

namespace {

double add(double a, double b) {
    return a + b;
}
double subtract(double a, double b) {
    return a - b;
}
double multiply(double a, double b) {
    return a * b;
}
double divide(double a, double b) {
    return a / b;
}
double power(double a, double b) {
    return std::pow(a, b);
}

} // namespace

ArithmeticParser::ArithmeticParser() {
    m_parser.ClearConst();
    m_parser.ClearFun();
    m_parser.ClearPostfixOprt();
    m_parser.EnableBuiltInOprt(false);
    m_parser.DefineOprt("+", add, mu::prADD_SUB);
    m_parser.DefineOprt("-", subtract, mu::prADD_SUB);
    m_parser.DefineOprt("*", multiply, mu::prMUL_DIV);
    m_parser.DefineOprt("/", divide, mu::prMUL_DIV);
    m_parser.DefineOprt("^", power, mu::prPOW, mu::oaRIGHT);
}

bool ArithmeticParser::setExpression(const QString& text) {
    m_valid = false;
    if (text.contains(u'?') || text.contains(u':'))
        return false;
    try {
        m_parser.SetExpr(text.toStdString());
        m_valid = true;
    } catch (const mu::ParserError&) {
    }
    return m_valid;
}

std::optional<double> ArithmeticParser::evaluate() {
    if (!m_valid)
        return std::nullopt;
    try {
        int count = 0;
        const double* values = m_parser.Eval(count);
        if (count != 1)
            return std::nullopt;
        return values[0];
    } catch (const mu::ParserError&) {
        // muparser compiles on the first Eval; one that fails there leaves a half-built program
        // behind, and the next Eval runs it over an empty stack and crashes. The expression is
        // not evaluated again until a new one is set.
        m_valid = false;
        return std::nullopt;
    }
}

} // namespace halvio
