#include "platform/store/box_database_system.h"

#include "platform/modules/run_time_module.h"
#include "platform/store/store_logging.h"

namespace halvio {

namespace {
namespace box_database_system {

bool g_moduleLoaded = false;

// Without the module: nothing opens, and Box keeps every file as it is (a file that could not be
// opened here is not a damaged one).
class AbsentBoxDatabaseSystem : public BoxDatabaseSystem {
public:
    std::unique_ptr<Database> open(const QString&, const QString&) override { return nullptr; }
};

BoxDatabaseSystem* loadModule() {
    if (BoxDatabaseSystem* system = RunTimeModule::create<BoxDatabaseSystem>(
            QStringLiteral(HALVIO_BOX_SYSTEM_INSTALLED_PATH),
            QStringLiteral(HALVIO_BOX_SYSTEM_BUILD_PATH), BoxDatabaseSystem::kModuleEntry,
            lcStore)) {
        g_moduleLoaded = true;
        return system;
    }
    qCWarning(lcStore) << "no box module: boxes do not open, nothing is kept on disk";
    return new AbsentBoxDatabaseSystem;
}

} // namespace box_database_system
} // namespace

BoxDatabaseSystem& BoxDatabaseSystem::instance() {
    static BoxDatabaseSystem* const system = box_database_system::loadModule();
    return *system;
}

bool BoxDatabaseSystem::moduleLoaded() {
    return box_database_system::g_moduleLoaded;
}

} // namespace halvio
