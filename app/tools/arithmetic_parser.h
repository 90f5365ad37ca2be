#pragma once

#include "platform/tools/expression_system.h"

#include <QString>

#include <memory>
#include <optional>

namespace halvio {

// A parser that knows only numbers, parentheses, the signs and the operators + - * / ^
// (^ binds tightest and to the right, then the sign, then * /, then + -), and the names its
// caller defines: every other name is an error.
class ArithmeticParser {
public:
    ArithmeticParser();

    // Each is false when the name is refused; `value` is read at each evaluation.
    bool defineVariable(const QString& name, double* value);
    bool defineConstant(const QString& name, double value);
    bool defineFunction(const QString& name, ExpressionSystem::Parser::Function function,
                        void* data);

    // Sets the expression; false when it is refused or holds a character outside the
    // arithmetic grammar.
    bool setExpression(const QString& text);
    // The single value of the expression set; none when it fails or yields several values
    // (a top-level comma). Once it has failed it stays failed until a new one is set.
    std::optional<double> evaluate();

private:
    std::unique_ptr<ExpressionSystem::Parser> m_parser;
};

} // namespace halvio
