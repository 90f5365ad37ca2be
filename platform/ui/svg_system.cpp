/*
 * Gives the program its one SvgSystem, taken from a module loaded on the first instance() call. If
 * loading yields nothing, a warning is logged and an implementation with invalid, empty pictures
 * takes its place, so callers get a usable object either way. moduleLoaded() tells the two cases
 * apart.
 */
#include "platform/ui/svg_system.h"

#include "platform/modules/run_time_module.h"

#include <QLoggingCategory>

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcSvgSystem, "halvio.ui.svg.system")

bool g_moduleLoaded = false;

class AbsentPicture : public SvgSystem::Picture {
public:
    bool isValid() const override { return false; }
    void render(QPainter*, const QRectF&, Qt::AspectRatioMode) override {}
};

class AbsentSvgSystem : public SvgSystem {
public:
    std::unique_ptr<Picture> open(const QString&) override {
        return std::make_unique<AbsentPicture>();
    }
    std::unique_ptr<Picture> read(const QByteArray&) override {
        return std::make_unique<AbsentPicture>();
    }
};

SvgSystem* loadModule() {
    if (SvgSystem* system = RunTimeModule::create<SvgSystem>(
            QStringLiteral(HALVIO_SVG_SYSTEM_INSTALLED_PATH),
            QStringLiteral(HALVIO_SVG_SYSTEM_BUILD_PATH), SvgSystem::kModuleEntry, lcSvgSystem)) {
        g_moduleLoaded = true;
        return system;
    }
    qCWarning(lcSvgSystem) << "no SVG module: pictures in SVG are not drawn";
    return new AbsentSvgSystem;
}

} // namespace

SvgSystem& SvgSystem::instance() {
    // Initialised once, even with concurrent first calls; a failed load is therefore not retried.
    // The object is never deleted, so references stay valid until exit.
    static SvgSystem* const system = loadModule();
    return *system;
}

bool SvgSystem::moduleLoaded() {
    return g_moduleLoaded;
}

} // namespace halvio
