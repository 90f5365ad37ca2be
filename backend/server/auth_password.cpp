#include "backend/server/auth_password.h"

#include <sodium.h>

namespace halvio::backend {

namespace {
// Interactive limits: a sign-in costs tens of milliseconds on one core.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
} // namespace

QByteArray AuthPassword::hash(const QString& password) {
    if (sodium_init() < 0)
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), size_t(pw.size()), kOps, kMem) != 0)
        return {};
    return QByteArray(out);
}

bool AuthPassword::verify(const QByteArray& storedHash, const QString& password) {
    if (sodium_init() < 0 || storedHash.isEmpty() || storedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(storedHash.constData(), pw.constData(), size_t(pw.size())) == 0;
}

void AuthPassword::verifyDummy(const QString& password) {
    static const QByteArray dummy = hash(QStringLiteral("no account has this password"));
    verify(dummy, password);
}

} // namespace halvio::backend
