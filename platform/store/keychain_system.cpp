/*
 * Chooses the process's keychain implementation on first use: the run-time module when it loads,
 * otherwise a fallback whose jobs all end with NoBackend. Callers reach either one through
 * instance() and need not tell them apart.
 */
#include "platform/store/keychain_system.h"

#include "platform/modules/run_time_module.h"
#include "platform/store/store_logging.h"

namespace halvio {

namespace {
namespace keychain_system {

bool g_moduleLoaded = false;

// Without the module: every job ends at once as where no keychain answers, so SecureStore keeps
// secrets in its encrypted file or in memory.
class AbsentKeychainSystem : public KeychainSystem {
protected:
    void startRead(const QString&, const QString&, Completion done) override { noBackend(done); }
    void startWrite(const QString&, const QString&, const QString&, Completion done) override {
        noBackend(done);
    }
    void startRemove(const QString&, const QString&, Completion done) override { noBackend(done); }

private:
    // Runs the callback inside read, write or remove, before the caller has its Job. The
    // completion still reaches it because those methods hold the shared callback until they
    // return.
    static void noBackend(const Completion& done) {
        done.finish({Error::NoBackend, QStringLiteral("no keychain module"), {}});
    }
};

KeychainSystem* loadModule() {
    if (KeychainSystem* system = RunTimeModule::create<KeychainSystem>(
            QStringLiteral(HALVIO_KEYCHAIN_SYSTEM_INSTALLED_PATH),
            QStringLiteral(HALVIO_KEYCHAIN_SYSTEM_BUILD_PATH), KeychainSystem::kModuleEntry,
            lcStore)) {
        g_moduleLoaded = true;
        return system;
    }
    qCWarning(lcStore) << "no keychain module: secrets are kept in the encrypted file or in memory";
    return new AbsentKeychainSystem;
}

} // namespace keychain_system
} // namespace

KeychainSystem& KeychainSystem::instance() {
    // Initialised once, so a failed load is not tried again; the object is not deleted, and the
    // reference stays valid until the process ends.
    static KeychainSystem* const system = keychain_system::loadModule();
    return *system;
}

bool KeychainSystem::moduleLoaded() {
    return keychain_system::g_moduleLoaded;
}

} // namespace halvio
