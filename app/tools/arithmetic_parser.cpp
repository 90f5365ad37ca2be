/*
 * Forwards each call to one parser, created by the shared ExpressionSystem and owned by this
 * object, so definitions and the expression live as long as it does.
 */
#include "app/tools/arithmetic_parser.h"

namespace halvio {

ArithmeticParser::ArithmeticParser()
    : m_parser(ExpressionSystem::instance().createParser()) {}

// The pointer itself is passed on, so the caller's double has to outlive the evaluations.
bool ArithmeticParser::defineVariable(const QString& name, double* value) {
    return m_parser->defineVariable(name, value);
}

bool ArithmeticParser::defineConstant(const QString& name, double value) {
    return m_parser->defineConstant(name, value);
}

bool ArithmeticParser::defineFunction(const QString& name,
                                      ExpressionSystem::Parser::Function function, void* data) {
    return m_parser->defineFunction(name, function, data);
}

bool ArithmeticParser::setExpression(const QString& text) {
    return m_parser->setExpression(text);
}

std::optional<double> ArithmeticParser::evaluate() {
    return m_parser->evaluate();
}

} // namespace halvio
