/*
 * Hashes and checks passwords with libsodium. hash() reads its cost from two shared atomics, which
 * lowerCost() may bring down, while verify() takes the cost from the stored string itself, so
 * older hashes still match after a change. verifyDummy() checks against a hash kept from its first
 * call, so a cost lowered after that does not reach it.
 */
#include "backend/server/auth_password.h"

#include <sodium.h>

#include <atomic>

namespace halvio::backend {

namespace {
// Interactive limits: a sign-in costs tens of milliseconds on one core.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

std::atomic<unsigned long long> g_hashOps{kOps};
std::atomic<size_t> g_hashMem{kMem};
} // namespace

unsigned long long AuthPassword::defaultOps() {
    return kOps;
}

size_t AuthPassword::defaultMemBytes() {
    return kMem;
}

unsigned long long AuthPassword::minOps() {
    return crypto_pwhash_OPSLIMIT_MIN;
}

size_t AuthPassword::minMemBytes() {
    return crypto_pwhash_MEMLIMIT_MIN;
}

bool AuthPassword::lowerCost(unsigned long long ops, size_t memBytes) {
    // Both values are checked before either is stored, so a refused pair leaves the old cost
    // whole.
    if (ops < minOps() || ops > kOps || memBytes < minMemBytes() || memBytes > kMem)
        return false;
    g_hashOps = ops;
    g_hashMem = memBytes;
    return true;
}

QByteArray AuthPassword::hash(const QString& password) {
    // Repeated calls are fine: sodium_init() returns 1 when already done, and only a negative
    // result is a failure.
    if (sodium_init() < 0)
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), size_t(pw.size()), g_hashOps.load(),
                          g_hashMem.load()) != 0)
        return {};
    return QByteArray(out);
}

bool AuthPassword::verify(const QByteArray& storedHash, const QString& password) {
    // crypto_pwhash_STRBYTES includes the terminating zero, so a hash of that many characters or
    // more cannot be a valid one.
    if (sodium_init() < 0 || storedHash.isEmpty() || storedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(storedHash.constData(), pw.constData(), size_t(pw.size())) == 0;
}

void AuthPassword::verifyDummy(const QString& password) {
    // Made at the configured cost, so it takes as long as a real account's verify.
    static const QByteArray dummy = hash(QStringLiteral("no account has this password"));
    verify(dummy, password);
}

} // namespace halvio::backend
