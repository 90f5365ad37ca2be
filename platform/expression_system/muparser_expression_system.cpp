#include "platform/expression_system/muparser_expression_system.h"

#include <muParser.h>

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

// muparser with its built-in constants, functions and comparison, logic and assignment
// operators removed. Its errors never leave the module: each becomes a refusal.
class MuparserParser : public ExpressionSystem::Parser {
public:
    MuparserParser() {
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

    bool defineVariable(const QString& name, double* value) override {
        return refusedNot([&] { m_parser.DefineVar(name.toStdString(), value); });
    }
    bool defineConstant(const QString& name, double value) override {
        return refusedNot([&] { m_parser.DefineConst(name.toStdString(), value); });
    }
    bool defineFunction(const QString& name, Function function, void* data) override {
        return refusedNot(
            [&] { m_parser.DefineFunUserData(name.toStdString(), function, data, false); });
    }

    bool setExpression(const QString& text) override {
        m_valid = false;
        // The ternary "?:" is always on in muparser.
        if (text.contains(u'?') || text.contains(u':'))
            return false;
        m_valid = refusedNot([&] { m_parser.SetExpr(text.toStdString()); });
        return m_valid;
    }

    std::optional<double> evaluate() override {
        if (!m_valid)
            return std::nullopt;
        try {
            int count = 0;
            const double* values = m_parser.Eval(count);
            if (count != 1)
                return std::nullopt;
            return values[0];
        } catch (const mu::ParserError&) {
            // muparser compiles on the first Eval; one that fails there leaves a half-built
            // program behind, and the next Eval runs it over an empty stack and crashes. The
            // expression is not evaluated again until a new one is set.
            m_valid = false;
            return std::nullopt;
        }
    }

private:
    template <typename F> static bool refusedNot(F&& define) {
        try {
            define();
            return true;
        } catch (const mu::ParserError&) {
            return false;
        }
    }

    mu::Parser m_parser;
    bool m_valid = false;
};

} // namespace

std::unique_ptr<ExpressionSystem::Parser> MuparserExpressionSystem::createParser() {
    return std::make_unique<MuparserParser>();
}

} // namespace halvio

extern "C" Q_DECL_EXPORT halvio::ExpressionSystem* halvio_expression_system() {
    return new halvio::MuparserExpressionSystem;
}
