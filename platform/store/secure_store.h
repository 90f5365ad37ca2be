#pragma once

#include "platform/store/secure_read.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace halvio {

// Secrets (session tokens, saved accounts, verifiers) in the platform's protected credential
// store under the service "halvio". When no credential service answers (a headless machine
// without a secret service), secrets are kept in memory for this process only and one debug line
// says so; a secret is never written in the clear to any file.
class SecureStore : public QObject {
    Q_OBJECT

public:
    enum class Backend { Keychain, Memory };

    static SecureStore& instance();

    // Tests: keep secrets in memory only (also drops what the memory store held and any
    // simulated error).
    static void useInMemoryBackend();
    // Tests: the in-memory store answers reads as a keychain whose jobs end with this
    // QKeychain error code, and refuses writes and removes (0 answers normally again); what it
    // holds stays untouched.
    static void simulateKeychainError(int error);

    // The value, its absence, or an error when the store could not be read.
    QCoro::Task<SecureRead> readEntry(const QString& key);
    // The value or nothing; throws SecureStoreError when the store could not be read, so an
    // unreadable keyring never passes for an empty one.
    QCoro::Task<std::optional<QString>> read(const QString& key);
    QCoro::Task<bool> write(const QString& key, const QString& value);
    // True when the key is gone afterwards (also when it never existed).
    QCoro::Task<bool> remove(const QString& key);

    // Memory once the keychain was found missing (or the in-memory backend was chosen).
    Backend backend() const { return m_backend; }

    static QString serviceName();

private:
    explicit SecureStore(QObject* parent = nullptr);

    // Returns true when the job's outcome says there is no usable keychain.
    bool noteKeychainError(int error, const QString& errorText);
    static void logFailure(const char* action, const QString& key, const QString& errorText);
    // A read job's outcome; nullopt when the memory store is to answer instead.
    std::optional<SecureRead> readOutcome(const QString& key, int error, const QString& errorText,
                                          const QString& value);
    void switchToMemory(const QString& reason);

    Backend m_backend = Backend::Keychain;
    QHash<QString, QString> m_memory;
    int m_simulatedError = 0;
    std::chrono::milliseconds m_timeout{5000};
};

} // namespace halvio
