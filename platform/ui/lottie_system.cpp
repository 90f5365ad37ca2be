#include "platform/ui/lottie_system.h"

#include "platform/modules/run_time_module.h"

#include <QLoggingCategory>

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcLottieSystem, "halvio.ui.lottie.system")

bool g_moduleLoaded = false;

class AbsentLottieSystem : public LottieSystem {
public:
    std::unique_ptr<Animation> load(const QByteArray&, const QString&) override { return nullptr; }
};

LottieSystem* loadModule() {
    if (LottieSystem* system =
            RunTimeModule::create<LottieSystem>(QStringLiteral(HALVIO_LOTTIE_SYSTEM_INSTALLED_PATH),
                                                QStringLiteral(HALVIO_LOTTIE_SYSTEM_BUILD_PATH),
                                                LottieSystem::kModuleEntry, lcLottieSystem)) {
        g_moduleLoaded = true;
        return system;
    }
    qCWarning(lcLottieSystem) << "no animation module: still pictures stand in for animations";
    return new AbsentLottieSystem;
}

} // namespace

LottieSystem& LottieSystem::instance() {
    // The static initializer runs once, even when several threads call first, so a failed load is
    // not retried.
    static LottieSystem* const system = loadModule();
    return *system;
}

bool LottieSystem::moduleLoaded() {
    return g_moduleLoaded;
}

} // namespace halvio
