/*
 * Declares the keychain calls that run as qtkeychain jobs: each override creates one job, and the
 * outcome reaches the caller through its Completion when that job finishes.
 */
#pragma once

#include "platform/store/keychain_system.h"

namespace halvio {

// KeychainSystem on qtkeychain's password jobs.
class QtKeychainSystem : public KeychainSystem {
protected:
    void startRead(const QString& service, const QString& key, Completion done) override;
    void startWrite(const QString& service, const QString& key, const QString& value,
                    Completion done) override;
    void startRemove(const QString& service, const QString& key, Completion done) override;
};

} // namespace halvio
