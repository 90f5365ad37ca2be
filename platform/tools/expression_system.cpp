/*
 * Supplies the process-wide expression system, taken from a run-time module when first asked for.
 * If the module cannot be loaded, a substitute takes its place whose parsers refuse everything, so
 * callers go through their usual handling of a bad expression.
 */
#include "platform/tools/expression_system.h"

#include "platform/modules/run_time_module.h"

#include <QLoggingCategory>

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcExpressionSystem, "halvio.tools.expression.system")

bool g_moduleLoaded = false;

// Every definition and expression is refused and evaluate() gives no value. The variable pointers
// passed in are not kept.
class AbsentParser : public ExpressionSystem::Parser {
public:
    bool defineVariable(const QString&, double*) override { return false; }
    bool defineConstant(const QString&, double) override { return false; }
    bool defineFunction(const QString&, Function, void*) override { return false; }
    bool setExpression(const QString&) override { return false; }
    std::optional<double> evaluate() override { return std::nullopt; }
};

class AbsentExpressionSystem : public ExpressionSystem {
public:
    std::unique_ptr<Parser> createParser() override { return std::make_unique<AbsentParser>(); }
};

ExpressionSystem* loadModule() {
    if (ExpressionSystem* system = RunTimeModule::create<ExpressionSystem>(
            QStringLiteral(HALVIO_EXPRESSION_SYSTEM_INSTALLED_PATH),
            QStringLiteral(HALVIO_EXPRESSION_SYSTEM_BUILD_PATH), ExpressionSystem::kModuleEntry,
            lcExpressionSystem)) {
        // Set only on this path, so it tells the real module from the substitute, which callers
        // cannot distinguish by the reference they get.
        g_moduleLoaded = true;
        return system;
    }
    qCWarning(lcExpressionSystem) << "no expression module: no expression is understood";
    return new AbsentExpressionSystem;
}

} // namespace

// Loads once and keeps the outcome, including a failure, until the process ends.
ExpressionSystem& ExpressionSystem::instance() {
    static ExpressionSystem* const system = loadModule();
    return *system;
}

// Does not load anything itself: the answer is false until instance() has been called.
bool ExpressionSystem::moduleLoaded() {
    return g_moduleLoaded;
}

} // namespace halvio
