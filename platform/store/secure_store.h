#pragma once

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

    // Tests: keep secrets in memory only (also drops what the memory store held).
    static void useInMemoryBackend();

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
    void switchToMemory(const QString& reason);

    Backend m_backend = Backend::Keychain;
    QHash<QString, QString> m_memory;
    std::chrono::milliseconds m_timeout{5000};
};

} // namespace halvio
