#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace halvio {

// Arithmetic expressions, parsed and evaluated by muparser. The part that speaks to muparser
// is a module of its own, loaded with the first expression, so the program starts without it
// (and without the OpenMP runtime it brings); without the module no expression is understood.
class ExpressionSystem {
public:
    // A parser that knows only numbers, parentheses, the signs and the operators + - * / ^
    // (^ binds tightest and to the right, then the sign, then * /, then + -), and the names
    // its caller defines: every other name is an error.
    class Parser {
    public:
        // Called with the values of a call's arguments.
        using Function = double (*)(void* data, const double* values, int count);

        virtual ~Parser() = default;
        // Each is false when the name is refused. `value` is read at each evaluation.
        virtual bool defineVariable(const QString& name, double* value) = 0;
        virtual bool defineConstant(const QString& name, double value) = 0;
        virtual bool defineFunction(const QString& name, Function function, void* data) = 0;
        // Sets the expression; false when it is refused.
        virtual bool setExpression(const QString& text) = 0;
        // The single value of the expression set; none when it fails or yields several values
        // (a top-level comma). Once it has failed it stays failed until a new one is set.
        virtual std::optional<double> evaluate() = 0;
    };

    virtual ~ExpressionSystem() = default;
    virtual std::unique_ptr<Parser> createParser() = 0;

    static ExpressionSystem& instance();
    // The name of the module's entry, a C function returning a new ExpressionSystem*.
    static constexpr const char* kModuleEntry = "halvio_expression_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();
};

} // namespace halvio
