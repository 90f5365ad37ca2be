#pragma once

#include "platform/store/encrypted_file_store.h"
#include "platform/store/keychain_system.h"
#include "platform/store/secure_read.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace halvio {

// Secrets (session tokens, saved accounts, verifiers) in the platform's protected credential
// store under the service "halvio". When no credential service answers (a desktop without a
// secret service), secrets go to the encrypted file of the application when the program asked
// for it (`keepInFileWithoutKeychain`), else they are kept in memory for this process only; one
// debug line says which. A secret is never written in the clear to any file. The keychain is
// reached through KeychainSystem, whose module is loaded with the first keychain job: a desktop
// found without a session bus never loads it.
class SecureStore : public QObject {
    Q_OBJECT

public:
    enum class Backend { Keychain, File, Memory };

    struct Options {
        // Null: the platform's, asked only where the desktop has a session bus. Another one is
        // asked whatever the desktop.
        KeychainSystem* keychain = nullptr;
        // How long a keychain job may take before the store gives up on the keychain.
        std::chrono::milliseconds timeout{5000};
    };

    // The program's store, on the platform's keychain.
    static SecureStore& instance();
    // A store of its own (tests); the static settings below are instance()'s alone.
    explicit SecureStore(Options options, QObject* parent = nullptr);

    // Tests: keep secrets in memory only (also drops what the memory store held, the file
    // fallback and any simulated error).
    static void useInMemoryBackend();
    // Tests: the in-memory store answers reads as a keychain whose jobs end with this error,
    // and refuses writes and removes (Error::None answers normally again); what it holds stays
    // untouched.
    static void simulateKeychainError(KeychainSystem::Error error);
    // Where no keychain answers, secrets go to `file` (the program's choice; tests keep memory).
    static void keepInFileWithoutKeychain(const EncryptedFileStore& file);
    // Tests: use `file` as the store from now on, reading what it holds (as after a restart).
    static void useFileBackend(const EncryptedFileStore& file);

    // The value, its absence, or an error when the store could not be read.
    QCoro::Task<SecureRead> readEntry(QString key);
    // The value or nothing; throws SecureStoreError when the store could not be read, so an
    // unreadable keyring never passes for an empty one.
    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<bool> write(QString key, QString value);
    // True when the key is gone afterwards (also when it never existed).
    QCoro::Task<bool> remove(QString key);

    // Memory once the keychain was found missing (or the in-memory backend was chosen).
    Backend backend() const { return m_backend; }

    static QString serviceName();

    // Whether a desktop's session bus, where the keychains of Linux desktops answer, can be
    // reached: an address given, the standard socket in the runtime folder, or a bus the
    // desktop can start for the program (`canAutolaunch`).
    static bool sessionBusReachable(const QString& busAddress, const QString& runtimeDir,
                                    bool canAutolaunch);

private:
    KeychainSystem& keychain() const;

    // Once, before the first keychain job: a desktop without a session bus has no keychain, and
    // asking it costs start-up time (every back end is probed) for an error.
    void checkDesktop();

    // Returns true when the job's outcome says there is no usable keychain.
    bool noteKeychainError(KeychainSystem::Error error, const QString& errorText);
    static void logFailure(const char* action, const QString& key, const QString& errorText);
    // A read job's outcome; nullopt when the memory store is to answer instead.
    std::optional<SecureRead> readOutcome(const QString& key, KeychainSystem::Error error,
                                          const QString& errorText, const QString& value);
    void switchToFallback(const QString& reason);
    // After a change to what the store holds: the file follows when it is the store.
    bool persist();

    Backend m_backend = Backend::Keychain;
    // What the memory or file store holds.
    QHash<QString, QString> m_memory;
    std::optional<EncryptedFileStore> m_file;
    KeychainSystem::Error m_simulatedError = KeychainSystem::Error::None;
    bool m_desktopChecked = false;
    Options m_options;
};

} // namespace halvio
