#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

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

    // The cost of new hashes: the interactive limits unless lowered (test backends, where every
    // test user's password is hashed). Stored hashes keep the cost they were made with.
    static unsigned long long defaultOps();
    static std::size_t defaultMemBytes();
    static unsigned long long minOps();
    static std::size_t minMemBytes();
    // False, and nothing changes, unless minimum <= value <= default for both; call before
    // the server starts.
    static bool lowerCost(unsigned long long ops, std::size_t memBytes);
};

} // namespace halvio::backend
