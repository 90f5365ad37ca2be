#pragma once

#include <QByteArray>
#include <QString>

namespace halvio::backend {

// Random tokens, their stored hashes and constant-time checks of the auth service.
class AuthSecrets {
public:
    // `bytes` random bytes as base64url without padding.
    static QString randomToken(int bytes = 32);
    // A uniformly drawn six-digit code, leading zeros kept.
    static QString sixDigitCode();
    // Lower-case hex SHA-256 of the UTF-8 text: the form tokens are stored in.
    static QString sha256Hex(const QString& text);
    static bool equal(const QByteArray& a, const QByteArray& b);
    // PKCE: does the verifier answer the challenge? Methods "s256" (any case) and "plain".
    static bool pkceMatches(const QString& verifier, const QString& challenge,
                            const QString& method);
};

} // namespace halvio::backend
