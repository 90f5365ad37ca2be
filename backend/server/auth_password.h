#pragma once

#include <QByteArray>
#include <QString>

namespace halvio::backend {

// Slow salted password hashes (argon2id in libsodium's self-describing string form).
class AuthPassword {
public:
    // Empty on failure (out of memory).
    static QByteArray hash(const QString& password);
    static bool verify(const QByteArray& storedHash, const QString& password);
    // Spends the same time as a verify against a real hash, for addresses that have none, so
    // the answer time does not tell whether an account exists.
    static void verifyDummy(const QString& password);
};

} // namespace halvio::backend
