#pragma once

#include <muParser.h>

#include <QString>

#include <optional>

namespace halvio {

// A muparser parser that knows only numbers, parentheses, the signs and the operators + - * / ^
// (^ binds tightest and to the right, then the sign, then * /, then + -). Its built-in
// constants, functions and comparison, logic and assignment operators are removed, so every
// name that a caller does not define is an error.
class ArithmeticParser {
public:
    ArithmeticParser();

    mu::Parser& parser() { return m_parser; }

    // Sets the expression; false when muparser refuses it or it holds a character outside the
    // arithmetic grammar (the ternary "?:" is always on in muparser).
    bool setExpression(const QString& text);
    // The single value of the expression set; none when it fails or yields several values
    // (a top-level comma). Once it has failed it stays failed, without asking muparser again.
    std::optional<double> evaluate();

private:
    mu::Parser m_parser;
    bool m_valid = false;
};

} // namespace halvio
